// Environment changes with setenv and unsetenv.
#include <stdlib.h>
#include <time.h>

#include "scoped_environment.h"

namespace talvo::test {

// Changes the process's environment directly; an empty value still sets the variable, and only
// nullopt removes it.
void set_environment(const std::string& name, const std::optional<std::filesystem::path>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

void time_zone_changed() { ::tzset(); }

// The byte 0xFF occurs in no UTF-8 text.
std::filesystem::path path_that_is_not_unicode() { return "/tmp/\xff"; }

}  // namespace talvo::test
