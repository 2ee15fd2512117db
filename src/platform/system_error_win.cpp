// System error texts from Windows error codes, as FormatMessage words them.
#include "platform/system_error.h"

#include <windows.h>

namespace platform {
namespace {

std::string format_windows_message(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length != 0 && buffer != nullptr) {
    int size =
        WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    text.resize(static_cast<size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), text.data(), size, nullptr, nullptr);
  }
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  if (text.empty()) text = "unknown error";
  return text;
}

}  // namespace

std::string system_error_text(const std::error_code& error) {
  // Filesystem and socket errors on Windows carry Windows error codes in the
  // system category; generic (errno) codes keep their portable wording.
  std::string text = error.category() == std::system_category()
                         ? format_windows_message(static_cast<DWORD>(error.value()))
                         : error.message();
  return numbered_error_text(text, error.value());
}

std::string last_system_error_text() {
  return system_error_text(std::error_code(static_cast<int>(GetLastError()), std::system_category()));
}

}  // namespace platform
