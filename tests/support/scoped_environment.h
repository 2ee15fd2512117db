// Environment variables for tests: set or unset in the process's own
// environment (the one child processes inherit and the platform layer reads),
// and restored when a ScopedEnvironment goes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/environment.h"

namespace talvo::test {

// Sets the variable to `value` (its native form: bytes on POSIX, UTF-16 on
// Windows); nothing unsets it.
void set_environment(const std::string& name, const std::optional<std::filesystem::path>& value);

// The value as a path, read as UTF-8 text.
inline std::filesystem::path utf8_path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// A value that no Unicode text can spell: a byte that is not UTF-8 on POSIX,
// an unpaired surrogate on Windows.
std::filesystem::path path_that_is_not_unicode();

// Sets (or, with nothing, unsets) a variable until destroyed. Text values are
// taken as ASCII; spell others with utf8_path.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::optional<std::filesystem::path>& value)
      : name_(std::move(name)), old_(platform::environment_path(name_)) {
    set_environment(name_, value);
  }
  ~ScopedEnvironment() { set_environment(name_, old_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::filesystem::path> old_;
};

// Makes the C library read TZ again (tzset).
void time_zone_changed();

// The C library's time zone set to `zone` (a TZ value such as "UTC" or
// "MSK-3") until destroyed.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::string& zone) : variable_(std::in_place, "TZ", zone) {
    time_zone_changed();
  }
  ~ScopedTimeZone() {
    variable_.reset();
    time_zone_changed();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<ScopedEnvironment> variable_;
};

}  // namespace talvo::test
