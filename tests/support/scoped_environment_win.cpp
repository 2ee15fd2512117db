// Environment changes with SetEnvironmentVariableW: the process environment
// that GetEnvironmentVariableW reads and CreateProcessW hands on. (The C
// runtime's _putenv cannot set an empty value.)
#include <windows.h>

#include <stdlib.h>
#include <time.h>

#include "scoped_environment.h"

namespace talvo::test {

void set_environment(const std::string& name, const std::optional<std::filesystem::path>& value) {
  std::wstring wide_name(name.begin(), name.end());  // variable names in tests are ASCII
  // The C runtime keeps a copy of its own, which it reads for TZ. Setting it
  // also sets the process's, except that an empty value unsets both: the
  // process's is set after it, as asked.
  _wputenv_s(wide_name.c_str(), value ? value->c_str() : L"");
  SetEnvironmentVariableW(wide_name.c_str(), value ? value->c_str() : nullptr);
}

void time_zone_changed() { _tzset(); }

std::filesystem::path path_that_is_not_unicode() { return std::wstring(L"C:\\tmp\\") + wchar_t(0xD800); }

}  // namespace talvo::test
