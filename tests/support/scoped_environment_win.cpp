// Environment changes with SetEnvironmentVariableW: the process environment
// that GetEnvironmentVariableW reads and CreateProcessW hands on. (The C
// runtime's _putenv cannot set an empty value.)
#include <windows.h>

#include "scoped_environment.h"

namespace talvo::test {

void set_environment(const std::string& name, const std::optional<std::filesystem::path>& value) {
  std::wstring wide_name(name.begin(), name.end());  // variable names in tests are ASCII
  SetEnvironmentVariableW(wide_name.c_str(), value ? value->c_str() : nullptr);
}

std::filesystem::path path_that_is_not_unicode() { return std::wstring(L"C:\\tmp\\") + wchar_t(0xD800); }

}  // namespace talvo::test
