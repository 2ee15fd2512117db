#include "platform/system_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "scoped_environment.h"

namespace platform {
namespace {

// Only the Windows half of the test compares folder names.
[[maybe_unused]] std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Programs of the system (PowerShell for the Tor setup) are named below this
// folder: a caller's SystemRoot or windir must not move it.
TEST(SystemDirectory, IsTheSystemsOwnWhateverTheEnvironmentSays) {
  talvo::test::ScopedEnvironment root("SystemRoot", std::filesystem::path("C:\\planted"));
  talvo::test::ScopedEnvironment windir("windir", std::filesystem::path("C:\\planted"));
  const auto folder = system_directory();
#ifdef _WIN32
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(lower(folder->filename().string()), "system32");
  EXPECT_EQ(lower(folder->string()).find("planted"), std::string::npos) << folder->string();
  EXPECT_TRUE(std::filesystem::is_directory(*folder)) << folder->string();
#else
  EXPECT_FALSE(folder.has_value());
#endif
}

}  // namespace
}  // namespace platform
