// Telling the user why the program could not start.
#pragma once

#include <string_view>

namespace platform {

// What the reason is shown after.
inline constexpr const char* STARTUP_ERROR_PREFIX = "Error: ";

// Writes STARTUP_ERROR_PREFIX + reason to stderr. On Windows the program runs in the GUI
// subsystem, where stderr goes nowhere when started from Explorer, so the same
// text is also shown in a message box (this call returns once it is closed).
void report_startup_error(std::string_view reason);

}  // namespace platform
