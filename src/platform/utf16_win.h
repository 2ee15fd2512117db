// UTF-8 to the UTF-16 that Windows APIs take, and back; for *_win.cpp files only.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace platform {

// The API is called twice: without a buffer it only counts the UTF-16 units, then it fills a
// string of that size. With flags 0, ill-formed bytes become U+FFFD instead of failing the call.
inline std::wstring utf8_to_utf16(std::string_view text) {
  // The API treats a length of 0 as an error.
  if (text.empty()) return {};
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return {};
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

inline std::string utf16_to_utf8(std::wstring_view text) {
  if (text.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                 nullptr);
  if (size <= 0) return {};
  // The explicit input length keeps a terminator out of the count: L"é" gives size 2.
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr,
                      nullptr);
  return utf8;
}

}  // namespace platform
