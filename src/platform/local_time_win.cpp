/*
 * Turns Unix seconds into local calendar fields through the C runtime.
 */
#include "platform/local_time.h"

#include <ctime>
#include <limits>

namespace platform {

std::optional<LocalTime> local_time(std::uint64_t unix_seconds) {
  // Compared before the cast, which could turn a huge value negative.
  if (unix_seconds > static_cast<std::uint64_t>(std::numeric_limits<std::time_t>::max())) return std::nullopt;
  const std::time_t time = static_cast<std::time_t>(unix_seconds);
  std::tm parts{};
  // The CRT's reentrant form; 0 on success.
  if (::localtime_s(&parts, &time) != 0) return std::nullopt;
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min};
}

}  // namespace platform
