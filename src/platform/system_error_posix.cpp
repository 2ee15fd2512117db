// System error texts from errno values.
#include "platform/system_error.h"

#include <cerrno>

namespace platform {

std::string system_error_text(const std::error_code& error) {
  return numbered_error_text(error.message(), error.value());
}

std::string last_system_error_text() {
  return system_error_text(std::error_code(errno, std::system_category()));
}

}  // namespace platform
