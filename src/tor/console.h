// Diagnostic lines of the Tor runtime on standard output. A program without a
// console has no standard output; the lines are then dropped silently.
#pragma once

#include <string_view>

namespace tor {

// Writes the text followed by one line feed and flushes it.
void print_line(std::string_view text);

}  // namespace tor
