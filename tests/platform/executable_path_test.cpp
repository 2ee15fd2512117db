// The running executable's path as the operating system reports it.
#include "platform/executable_path.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace platform {
namespace {

TEST(ExecutablePath, IsThisTestProgram) {
  auto path = executable_path();
  ASSERT_TRUE(path) << path.error().message;
  EXPECT_TRUE(path->is_absolute());
  EXPECT_TRUE(std::filesystem::is_regular_file(*path));
  EXPECT_EQ(path->stem(), "talvo_platform_tests");
}

}  // namespace
}  // namespace platform
