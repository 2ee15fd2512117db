// Quoting for Windows command lines: an argument with blanks or quotes, or an
// empty one, is put in quotes; backslashes are doubled only where a quote
// follows them, and a quote inside is escaped with a backslash.
#include "platform/windows_command_line.h"

namespace platform {

void append_windows_argument(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  for (std::size_t i = 0;; ++i) {
    std::size_t backslashes = 0;
    while (i < argument.size() && argument[i] == L'\\') {
      ++i;
      ++backslashes;
    }
    if (i == argument.size()) {
      line.append(backslashes * 2, L'\\');  // they precede the closing quote
      break;
    }
    if (argument[i] == L'"') {
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    line += argument[i];
  }
  line += L'"';
}

std::wstring windows_command_line(const std::vector<std::wstring>& words) {
  std::wstring line;
  for (const auto& word : words) {
    if (!line.empty()) line += L' ';
    append_windows_argument(line, word);
  }
  return line;
}

}  // namespace platform
