// Windows command-line quoting, checked against the parsing rules of the C
// runtime (the examples of Microsoft's "Parsing C command-line arguments").
#include "platform/windows_command_line.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(WindowsCommandLine, QuotesOnlyWhatNeedsIt) {
  struct Case {
    const char* name;
    std::wstring argument;
    std::wstring quoted;
  };
  const Case cases[] = {
      {"plain", L"torrc", L"torrc"},
      {"empty", L"", L"\"\""},
      {"blank", L"C:\\Program Files\\x", L"\"C:\\Program Files\\x\""},
      {"backslashes without quotes stay", L"a\\\\b", L"a\\\\b"},
      {"quote inside", L"a\"b", L"\"a\\\"b\""},
      {"backslash before a quote", L"a\\\"b", L"\"a\\\\\\\"b\""},
      {"trailing backslash with a blank", L"C:\\a b\\", L"\"C:\\a b\\\\\""},
      {"tab", L"a\tb", L"\"a\tb\""},
  };
  for (const auto& c : cases) {
    std::wstring line;
    append_windows_argument(line, c.argument);
    EXPECT_EQ(line, c.quoted) << c.name;
  }
}

TEST(WindowsCommandLine, JoinsWithSingleBlanks) {
  EXPECT_EQ(windows_command_line({L"C:\\tor 8\\tor.exe", L"-f", L"torrc"}),
            L"\"C:\\tor 8\\tor.exe\" -f torrc");
}

}  // namespace
}  // namespace platform
