// The XDG rules for the user's data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/user_data_folder.h"
#include "scoped_environment.h"

namespace platform {
namespace {

using talvo::test::ScopedEnvironment;

// The XDG rules have a relative path in this variable ignored, so relative/data counts as unset
// and the result is HOME with .local/share added.
TEST(UserDataFolder, RelativeXdgDataHomeFallsBackToHome) {
  ScopedEnvironment data{"XDG_DATA_HOME", std::filesystem::path("relative/data")};
  ScopedEnvironment home{"HOME", std::filesystem::path("/home/someone")};
  auto folder = user_data_folder();
  ASSERT_TRUE(folder) << folder.error().message;
  EXPECT_EQ(*folder, std::filesystem::path("/home/someone/.local/share"));
}

// With both variables unset there is no base to build a path from, so the call gives an error, not
// a guess.
TEST(UserDataFolder, WithoutEitherVariableNamesHome) {
  ScopedEnvironment data{"XDG_DATA_HOME", std::nullopt};
  ScopedEnvironment home{"HOME", std::nullopt};
  auto folder = user_data_folder();
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().message, "HOME is not available");
}

}  // namespace
}  // namespace platform
