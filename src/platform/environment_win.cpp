// Environment variables on Windows: values are UTF-16.
#include "platform/environment.h"

#include <windows.h>

#include "platform/path_text.h"

namespace platform {

std::optional<std::filesystem::path> environment_path(const std::string& name) {
  std::wstring wide_name(name.begin(), name.end());  // variable names used here are ASCII
  SetLastError(ERROR_SUCCESS);
  DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::filesystem::path();  // set but empty
  }
  std::wstring value(size, L'\0');
  DWORD written = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
  value.resize(written);
  return std::filesystem::path(value);
}

std::optional<std::string> environment_text(const std::string& name) {
  auto value = environment_path(name);
  if (!value) return std::nullopt;
  return unicode_text(*value);
}

}  // namespace platform
