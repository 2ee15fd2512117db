// Building a Windows command line from separate arguments so that the C
// runtime's parser (CommandLineToArgvW rules) gives each argument back
// unchanged. Portable code, so that its rules are tested on every system.
#pragma once

#include <string>
#include <vector>

namespace platform {

void append_windows_argument(std::wstring& line, const std::wstring& argument);
std::wstring windows_command_line(const std::vector<std::wstring>& words);

}  // namespace platform
