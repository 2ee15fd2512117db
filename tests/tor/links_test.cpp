// Symbolic links in the runtime tree: searches and copies that follow links
// to folders and stop at loops, and a transport reached through a link. POSIX
// only: MinGW's std::filesystem cannot create links, and Windows needs a
// privilege to.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime_location_fixture.h"
#include "tor/launch.h"
#include "tor/tree_search.h"

namespace tor {
namespace {

using namespace tor_test;
using ::testing::HasSubstr;

TEST(TreeSearch, LinkLoopsEnd) {
  TempFolder temp;
  fs::create_directories(temp.path / "a" / "b");
  fs::create_directory_symlink(temp.path, temp.path / "a" / "b" / "up");
  fs::create_directory_symlink(temp.path / "a", temp.path / "a" / "b" / "again");
  EXPECT_FALSE(find_file_in_tree(temp.path, "absent"));
  write_file(temp.path / "a" / "b" / "present", "x");
  EXPECT_TRUE(find_file_in_tree(temp.path, "present"));

  TempFolder target;
  ASSERT_TRUE(copy_tree(temp.path, target.path).has_value());
  EXPECT_EQ(read_file(target.path / "a" / "b" / "present"), "x");
  EXPECT_FALSE(fs::exists(target.path / "a" / "b" / "up"));  // the loop is not copied
}

TEST(TreeSearch, CopyFollowsLinksToFoldersAndReplacesFiles) {
  TempFolder source, elsewhere, target;
  write_file(elsewhere.path / "inner" / "file", "linked");
  fs::create_directory_symlink(elsewhere.path, source.path / "link");
  write_file(source.path / "plain", "new", true);
  write_file(target.path / "out" / "plain", "old");
  ASSERT_TRUE(copy_tree(source.path, target.path / "out").has_value());
  EXPECT_EQ(read_file(target.path / "out" / "plain"), "new");
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(target.path / "out" / "link")));
  EXPECT_EQ(read_file(target.path / "out" / "link" / "inner" / "file"), "linked");
  auto perms = fs::status(target.path / "out" / "plain").permissions();
  EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
}

TEST(TreeSearch, CopyReportsTheFirstError) {
  TempFolder source, target;
  fs::create_symlink(source.path / "nowhere", source.path / "dangling");
  auto copied = copy_tree(source.path, target.path / "out");
  ASSERT_FALSE(copied.has_value());
  EXPECT_THAT(copied.error().message, HasSubstr("No such file or directory"));
}

// A link loop below a root ends the search with nothing found.
TEST_F(RuntimeLocation, ALinkLoopEndsInNotFound) {
  make_runtime(home, "home", "tor", "");
  fs::create_directory_symlink(home / "runtime", home / "runtime" / "tor" / "loop");
  auto located = locate_tor_runtime();
  ASSERT_FALSE(located.has_value());
  EXPECT_EQ(located.error().message, nothing_found());
}

// A copied program replaced by a link (here to a shell) is a changed copy.
TEST_F(RuntimeLocation, CopiedLyrebirdReplacedByALinkIsRenewed) {
  expect_renewal_after(
      [](const fs::path& c) {
        fs::remove(c / "tor" / "pluggable_transports" / LYREBIRD_NAME);
        fs::create_symlink("/bin/sh", c / "tor" / "pluggable_transports" / LYREBIRD_NAME);
      },
      true);
}

TEST(LaunchThroughLink, TransportResolvingToTheSameFileIsAccepted) {
  TempFolder temp{"launch"};
  fs::path copy = temp.path / "tor8";
  ScopedEnvironment exit_at_once{"TALVO_FAKE_TOR_EXIT", "0"};  // only the launch is under test
  fs::create_directories(copy);
  fs::copy_file(fake_tor_program(), copy / TOR_NAME);
  write_file(copy / "pluggable_transports" / LYREBIRD_NAME, "", true);
  fs::create_directory_symlink(copy / "pluggable_transports", copy / "alias");
  ::testing::internal::CaptureStdout();
  auto launched = launch_tor({copy / TOR_NAME, copy / "alias" / LYREBIRD_NAME});
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(launched.has_value());
}

}  // namespace
}  // namespace tor
