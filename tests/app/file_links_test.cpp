// The vault path taken by a symbolic link counts as an existing vault. POSIX
// only: MinGW's std::filesystem cannot create links, and Windows needs a
// privilege to.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app_paths.h"
#include "temp_folder.h"

namespace app {
namespace {

TEST(AppPaths, VaultExistsForADanglingLink) {
  talvo::test::TempFolder dir{"paths"};
  override_app_base_dir(dir.path);
  EXPECT_FALSE(vault_exists());
  std::filesystem::create_directories(dir.path / "data");
  std::filesystem::create_symlink(dir.path / "nowhere", dir.path / "data" / "talvo.wallet");  // dangling link
  EXPECT_TRUE(vault_exists());
  override_app_base_dir({});
}

}  // namespace
}  // namespace app
