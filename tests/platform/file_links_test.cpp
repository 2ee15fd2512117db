// Symbolic links: canonical paths resolve them, folder removal does not follow
// them. POSIX only: MinGW's std::filesystem cannot create links, and Windows
// needs a privilege to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/canonical_path.h"
#include "platform/remove_tree.h"
#include "temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using talvo::test::TempFolder;

TEST(CanonicalPath, ResolvesLinksAndDots) {
  TempFolder temp;
  fs::create_directories(temp.path / "real" / "inner");
  fs::create_directory_symlink(temp.path / "real", temp.path / "link");
  auto resolved = canonical_path(temp.path / "link" / "inner" / ".." / "inner");
  ASSERT_TRUE(resolved.has_value());
  EXPECT_EQ(*resolved, fs::canonical(temp.path / "real" / "inner"));
  EXPECT_FALSE(canonical_path(temp.path / "missing").has_value());
}

TEST(RemoveTree, RemovesLinksWithoutFollowingThem) {
  TempFolder temp;
  fs::create_directories(temp.path / "keep");
  std::ofstream(temp.path / "keep" / "file") << "x";
  fs::create_directories(temp.path / "doomed" / "sub");
  fs::create_directory_symlink(temp.path / "keep", temp.path / "doomed" / "sub" / "link");
  ASSERT_TRUE(remove_tree(temp.path / "doomed").has_value());
  EXPECT_FALSE(fs::exists(temp.path / "doomed"));
  EXPECT_TRUE(fs::exists(temp.path / "keep" / "file"));
}

}  // namespace
}  // namespace platform
