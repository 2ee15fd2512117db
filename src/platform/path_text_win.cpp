// Paths as text on Windows, where names are UTF-16 that may hold unpaired
// surrogates.
#include "platform/path_text.h"

#include <windows.h>

namespace platform {
namespace {

std::optional<std::string> to_utf8(const std::wstring& wide, DWORD flags) {
  if (wide.empty()) return std::string();
  int size = WideCharToMultiByte(CP_UTF8, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                 nullptr, nullptr);
  if (size <= 0) return std::nullopt;
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, flags, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr,
                      nullptr);
  return text;
}

}  // namespace

std::optional<std::string> unicode_text(const std::filesystem::path& path) {
  return to_utf8(path.native(), WC_ERR_INVALID_CHARS);
}

std::string display_text(const std::filesystem::path& path) {
  // Without WC_ERR_INVALID_CHARS unpaired surrogates become U+FFFD.
  return to_utf8(path.native(), 0).value_or(std::string());
}

}  // namespace platform
