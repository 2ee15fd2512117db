/*
 * Builds the whole line first, writes it to stderr in one call, then flushes.
 */
#include "platform/startup_error.h"

#include <cstdio>
#include <string>

namespace platform {

void report_startup_error(std::string_view reason) {
  const std::string line = STARTUP_ERROR_PREFIX + std::string(reason) + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace platform
