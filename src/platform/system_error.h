// Texts for errors the operating system reports, in the form every layer
// passes on unchanged: the system's own message and its number.
#pragma once

#include <string>
#include <system_error>

namespace platform {

// "No such file or directory (os error 2)"
std::string system_error_text(const std::error_code& error);
// The system's `message` for error `number` in that form.
inline std::string numbered_error_text(const std::string& message, int number) {
  return message + " (os error " + std::to_string(number) + ")";
}
// The calling thread's last error (errno, or GetLastError on Windows).
std::string last_system_error_text();

}  // namespace platform
