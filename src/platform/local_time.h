// Calendar date and time of a Unix time in the user's time zone, as the
// operating system's zone settings give it (TZ or /etc/localtime on Linux,
// the system zone on Windows).
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

struct LocalTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  int hour = 0;
  int minute = 0;
};

// Nothing when the system cannot convert the time (out of its range).
std::optional<LocalTime> local_time(std::uint64_t unix_seconds);

}  // namespace platform
