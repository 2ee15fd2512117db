// The user's data folder, as the variable of this system names it.
#include "platform/user_data_folder.h"

#include <gtest/gtest.h>

#include <string>

#include "scoped_environment.h"
#include "temp_folder.h"

namespace platform {
namespace {

using talvo::test::ScopedEnvironment;

TEST(UserDataFolder, IsTheFolderTheVariableNames) {
  talvo::test::TempFolder temp{"user-data"};
  ScopedEnvironment data{std::string(USER_DATA_VARIABLE), temp.path / "data"};
  auto folder = user_data_folder();
  ASSERT_TRUE(folder) << folder.error().message;
  EXPECT_EQ(*folder, temp.path / "data");
}

}  // namespace
}  // namespace platform
