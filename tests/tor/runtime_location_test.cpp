// Finding the Tor programs in the candidate roots, the setup script path, and
// the per-user working copy with its ready marker.
#include "tor/runtime_location.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "tor/tree_search.h"
#include "tor_test_support.h"

namespace tor {
namespace {

using namespace tor_test;
using ::testing::HasSubstr;

// Three places a test can fill: the TALVO_WALLET_HOME root, the current folder
// (third root) and the user data folder holding the working copy.
class RuntimeLocation : public ::testing::Test {
 public:
  TempFolder temp{"locate"};
  fs::path home = temp.path / "home";
  fs::path current = temp.path / "current";
  fs::path data = temp.path / "data";
  fs::path copy = data / "TALVO_WALLET" / "tor8";
  ScopedEnvironment home_variable{"TALVO_WALLET_HOME", home.string()};
  ScopedEnvironment data_variable{"XDG_DATA_HOME", data.string()};
  std::optional<ScopedCurrentFolder> in_current;

  void SetUp() override {
    fs::create_directories(home);
    fs::create_directories(current);
    in_current.emplace(current);
    // The executable's folder is the second root; it must hold nothing.
    ASSERT_FALSE(fs::exists(fs::path(TALVO_BINARY_DIR) / "tests" / "tor" / "runtime"));
  }

  // ROOT/runtime/tor with the two programs; `tag` marks whose copy it is.
  static void make_runtime(const fs::path& root, const std::string& tag, const std::string& tor_path = "tor",
                           const std::string& lyrebird_path = "pluggable_transports/lyrebird") {
    if (!tor_path.empty()) write_file(root / "runtime" / "tor" / tor_path, "tor from " + tag, true);
    if (!lyrebird_path.empty()) write_file(root / "runtime" / "tor" / lyrebird_path, "lyrebird from " + tag, true);
  }
};

TEST(TreeSearch, IgnoresOnlyAsciiCase) {
  EXPECT_TRUE(equal_ignoring_ascii_case("lyrebird.exe", "LyreBird.EXE"));
  EXPECT_TRUE(equal_ignoring_ascii_case("tor", "TOR"));
  EXPECT_FALSE(equal_ignoring_ascii_case("tor", "tor2"));
  EXPECT_FALSE(equal_ignoring_ascii_case("l\xc3\xa9", "L\xc3\x89"));  // é / É
  EXPECT_FALSE(equal_ignoring_ascii_case("tor", "t\xd0\xber"));       // Cyrillic o
}

TEST(TreeSearch, PrefersTheListedFolderThenGoesDepthFirst) {
  TempFolder temp;
  write_file(temp.path / "a" / "deep" / "target", "deep");
  write_file(temp.path / "b" / "target", "b");
  write_file(temp.path / "TARGET", "top");
  auto found = find_file_in_tree(temp.path, "target");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, temp.path / "TARGET");
  fs::remove(temp.path / "TARGET");
  found = find_file_in_tree(temp.path, "target");
  ASSERT_TRUE(found);
  EXPECT_NE(found->parent_path(), temp.path);
  EXPECT_FALSE(find_file_in_tree(temp.path / "missing", "target"));
  EXPECT_FALSE(find_file_in_tree(temp.path, "a"));  // folders are never matches
}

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

TEST_F(RuntimeLocation, CandidateRootsInOrder) {
  // Never the current folder: only TALVO_WALLET_HOME and the program's folder.
  auto roots = candidate_roots();
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0], home);
  EXPECT_EQ(roots[1], fs::path(TALVO_BINARY_DIR) / "tests" / "tor");
  {
    ScopedEnvironment invalid{"TALVO_WALLET_HOME", "/tmp/\xff"};
    EXPECT_EQ(candidate_roots().size(), 1u);
  }
  {
    ScopedEnvironment empty{"TALVO_WALLET_HOME", ""};
    auto with_empty = candidate_roots();
    ASSERT_EQ(with_empty.size(), 2u);
    EXPECT_EQ(with_empty[0], fs::path());
  }
}

// Which source runtime is chosen, and the messages when none is.
TEST_F(RuntimeLocation, LocatesAsTheCasesSay) {
  struct Case {
    const char* name;
    std::function<void(RuntimeLocation&)> setup;
    const char* tor_content;    // expected in the working copy's tor, or null
    const char* error;          // expected message, or null
    const char* tor_below_copy; // expected tor path below the copy
  };
  const Case cases[] = {
      {"TALVO_WALLET_HOME comes first",
       [](RuntimeLocation& t) {
         make_runtime(t.home, "home");
         make_runtime(t.current, "current");
       },
       "tor from home", nullptr, "tor"},
      {"a root without lyrebird is passed over (and the current folder is no root)",
       [](RuntimeLocation& t) {
         make_runtime(t.home, "home", "tor", "");
         make_runtime(t.current, "current");
       },
       nullptr, "embedded Tor runtime is missing and setup_tor_runtime.sh was not found", nullptr},
      {"other ASCII letter case is found",
       [](RuntimeLocation& t) { make_runtime(t.home, "home", "TOR", "pluggable_transports/LyreBird"); },
       "tor from home", nullptr, "TOR"},
      {"a name differing in a non-ASCII letter is not",
       [](RuntimeLocation& t) { make_runtime(t.home, "home", "tor", "pluggable_transports/lyreb\xc4\xb0rd"); },
       nullptr, "embedded Tor runtime is missing and setup_tor_runtime.sh was not found", nullptr},
      {"nested layout",
       [](RuntimeLocation& t) { make_runtime(t.home, "home", "tor/tor", "tor/pluggable_transports/lyrebird"); },
       "tor from home", nullptr, "tor/tor"},
      {"a runtime planted in the current folder is not used",
       [](RuntimeLocation& t) { make_runtime(t.current, "current"); }, nullptr,
       "embedded Tor runtime is missing and setup_tor_runtime.sh was not found", nullptr},
      {"a link loop ends in not found",
       [](RuntimeLocation& t) {
         make_runtime(t.home, "home", "tor", "");
         fs::create_directory_symlink(t.home / "runtime", t.home / "runtime" / "tor" / "loop");
       },
       nullptr, "embedded Tor runtime is missing and setup_tor_runtime.sh was not found", nullptr},
      {"nothing anywhere", [](RuntimeLocation&) {}, nullptr,
       "embedded Tor runtime is missing and setup_tor_runtime.sh was not found", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home);
    fs::remove_all(current / "runtime");
    fs::remove_all(data);
    fs::create_directories(home);
    c.setup(*this);
    auto located = locate_tor_runtime();
    if (c.error) {
      ASSERT_FALSE(located.has_value());
      EXPECT_EQ(located.error().message, c.error);
      continue;
    }
    ASSERT_TRUE(located.has_value()) << located.error().message;
    EXPECT_EQ(located->tor_exe, copy / c.tor_below_copy);
    EXPECT_EQ(read_file(located->tor_exe), c.tor_content);
    EXPECT_EQ(located->lyrebird_exe.parent_path().filename(), "pluggable_transports");
    EXPECT_TRUE(read_file(copy / READY_MARKER_NAME).starts_with("TALVO TOR8 runtime\n"));
  }
}

TEST_F(RuntimeLocation, ReadyCopyIsReusedUnchanged) {
  make_runtime(home, "first");
  ASSERT_TRUE(locate_tor_runtime().has_value());
  make_runtime(home, "second");  // the source changes; the ready copy ignores it
  auto located = locate_tor_runtime();
  ASSERT_TRUE(located.has_value());
  EXPECT_EQ(read_file(located->tor_exe), "tor from first");
}

// A runtime and a setup script planted where the wallet is started from are
// neither copied nor run.
TEST_F(RuntimeLocation, PlantedFilesInTheCurrentFolderNeverRun) {
  make_runtime(current, "planted");
  write_file(current / "setup_tor_runtime.sh", "touch \"" + (temp.path / "script-ran").string() + "\"\nexit 0\n");
  auto located = locate_tor_runtime();
  ASSERT_FALSE(located.has_value());
  EXPECT_EQ(located.error().message, "embedded Tor runtime is missing and setup_tor_runtime.sh was not found");
  EXPECT_FALSE(fs::exists(temp.path / "script-ran"));
  EXPECT_FALSE(fs::exists(copy));
}

// The marker lists the SHA-256 of every copied file, sorted by path.
TEST_F(RuntimeLocation, MarkerRecordsEveryCopiedFile) {
  write_file(home / "runtime" / "tor" / "tor", "abc", true);
  write_file(home / "runtime" / "tor" / "pluggable_transports" / "lyrebird", "", true);
  write_file(home / "runtime" / "tor" / "data" / "geoip", "abc");
  ASSERT_TRUE(locate_tor_runtime().has_value());
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  const std::string empty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
  EXPECT_EQ(read_file(copy / READY_MARKER_NAME),
            "TALVO TOR8 runtime\n" + abc + " data/geoip\n" + empty + " pluggable_transports/lyrebird\n" + abc + " tor\n");
}

// Before each launch the copy is checked against its marker; a copy changed
// in any way is made again from the source (which has moved on to "second"
// meanwhile, so a renewal shows). Files Tor itself adds are not looked at.
TEST_F(RuntimeLocation, ChangedCopyIsRenewedBeforeEachLaunch) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& copy)> change;
    bool renewed;
  };
  const Case cases[] = {
      {"unchanged, with Tor's own files beside it",
       [](const fs::path& c) {
         write_file(c / "tor" / "torrc", "SocksPort 9250\n");
         write_file(c / "tor" / "talvo_data" / "state", "state");
       },
       false},
      {"the tor program changed", [](const fs::path& c) { write_file(c / "tor" / "tor", "planted", true); }, true},
      {"lyrebird replaced by a link",
       [](const fs::path& c) {
         fs::remove(c / "tor" / "pluggable_transports" / "lyrebird");
         fs::create_symlink("/bin/sh", c / "tor" / "pluggable_transports" / "lyrebird");
       },
       true},
      {"a recorded data file removed", [](const fs::path& c) { fs::remove(c / "tor" / "geoip"); }, true},
      {"an unrecorded tor found before the recorded one",
       [](const fs::path& c) { write_file(c / "TOR", "planted", true); }, true},
      {"a marker of the older kind",
       [](const fs::path& c) { write_file(c / READY_MARKER_NAME, "TALVO TOR8 runtime\n"); }, true},
      {"a marker naming a file outside the copy",
       [](const fs::path& c) {
         write_file(c / READY_MARKER_NAME,
                    read_file(c / READY_MARKER_NAME) +
                        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855 ../outside\n");
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home);
    fs::remove_all(data);
    make_runtime(home, "first", "tor/tor", "tor/pluggable_transports/lyrebird");
    write_file(home / "runtime" / "tor" / "tor" / "geoip", "geoip");
    ASSERT_TRUE(locate_tor_runtime().has_value());
    make_runtime(home, "second", "tor/tor", "tor/pluggable_transports/lyrebird");
    c.change(copy);
    ::testing::internal::CaptureStdout();
    auto located = locate_tor_runtime();
    const std::string output = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(located.has_value()) << located.error().message;
    EXPECT_EQ(located->tor_exe, copy / "tor" / "tor");
    EXPECT_EQ(read_file(located->tor_exe), c.renewed ? "tor from second" : "tor from first");
    EXPECT_EQ(read_file(located->lyrebird_exe), c.renewed ? "lyrebird from second" : "lyrebird from first");
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(located->lyrebird_exe)));
    EXPECT_EQ(output.ends_with("copying it again.\n"), c.renewed) << output;
    // A renewed copy is ready again: the next launch reuses it.
    ::testing::internal::CaptureStdout();
    auto again = locate_tor_runtime();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->tor_exe, located->tor_exe);
  }
}

TEST_F(RuntimeLocation, ReadyCopyMissingLyrebirdIsRenewed) {
  make_runtime(home, "first");
  ASSERT_TRUE(locate_tor_runtime().has_value());
  make_runtime(home, "second");
  fs::remove(copy / "pluggable_transports" / "lyrebird");
  write_file(copy / "talvo_data" / "state", "old state");
  auto located = locate_tor_runtime();
  ASSERT_TRUE(located.has_value());
  EXPECT_EQ(read_file(located->tor_exe), "tor from second");
  EXPECT_EQ(read_file(located->lyrebird_exe), "lyrebird from second");
  EXPECT_FALSE(fs::exists(copy / "talvo_data"));  // renewal deletes everything first
  EXPECT_TRUE(read_file(copy / READY_MARKER_NAME).starts_with("TALVO TOR8 runtime\n"));
}

TEST_F(RuntimeLocation, CompleteCopyWithoutMarkerIsRenewed) {
  make_runtime(home, "first");
  ASSERT_TRUE(locate_tor_runtime().has_value());
  make_runtime(home, "second");
  fs::remove(copy / READY_MARKER_NAME);
  auto located = locate_tor_runtime();
  ASSERT_TRUE(located.has_value());
  EXPECT_EQ(read_file(located->tor_exe), "tor from second");
  EXPECT_TRUE(fs::is_regular_file(copy / READY_MARKER_NAME));
}

TEST_F(RuntimeLocation, SourceIsNeededEvenWithAReadyCopy) {
  make_runtime(home, "first");
  ASSERT_TRUE(locate_tor_runtime().has_value());
  fs::remove_all(home / "runtime");
  auto located = locate_tor_runtime();
  ASSERT_FALSE(located.has_value());
  EXPECT_EQ(located.error().message, "embedded Tor runtime is missing and setup_tor_runtime.sh was not found");
}

TEST_F(RuntimeLocation, AFileWhereTheCopyGoesIsReported) {
  make_runtime(home, "first");
  write_file(copy, "not a folder");
  auto located = locate_tor_runtime();
  ASSERT_FALSE(located.has_value());
  EXPECT_THAT(located.error().message, HasSubstr("Not a directory"));
}

TEST_F(RuntimeLocation, UserFolderUnsetFailsOnlyAfterTheSourceIsFound) {
  ScopedEnvironment no_data{"XDG_DATA_HOME", std::nullopt};
  ScopedEnvironment no_home{"HOME", std::nullopt};
  auto located = locate_tor_runtime();
  ASSERT_FALSE(located.has_value());
  EXPECT_EQ(located.error().message, "embedded Tor runtime is missing and setup_tor_runtime.sh was not found");
  make_runtime(home, "home");
  located = locate_tor_runtime();
  ASSERT_FALSE(located.has_value());
  EXPECT_EQ(located.error().message, "HOME is not available");
}

TEST_F(RuntimeLocation, HomeFallbackWhenXdgDataHomeIsUnset) {
  ScopedEnvironment no_data{"XDG_DATA_HOME", std::nullopt};
  ScopedEnvironment user_home{"HOME", (temp.path / "user").string()};
  auto folder = user_runtime_folder();
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(*folder, temp.path / "user" / ".local" / "share" / "TALVO_WALLET" / "tor8");
}

// The setup script stands in the TALVO_WALLET_HOME root; a test script takes
// the place of the real one.
TEST_F(RuntimeLocation, SetupScriptOutcomes) {
  struct Case {
    const char* name;
    std::string script;
    const char* error;  // null: success expected
  };
  const Case cases[] = {
      {"exit 1", "exit 1\n", "Tor runtime setup failed with status exit code: 1"},
      {"exit 0 without a runtime", "exit 0\n", "Tor runtime setup finished, but tor/lyrebird were not found"},
      {"killed by a signal", "kill -9 $$\n", "Tor runtime setup failed with status signal: 9"},
      {"installs the runtime beside itself",
       "here=$(dirname \"$0\")\nmkdir -p \"$here/runtime/tor/pluggable_transports\"\n"
       "echo fetched > \"$here/runtime/tor/tor\"\necho fetched > \"$here/runtime/tor/pluggable_transports/lyrebird\"\n",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home);
    fs::remove_all(data);
    write_file(home / "setup_tor_runtime.sh", c.script);
    ::testing::internal::CaptureStdout();
    auto located = locate_tor_runtime();
    std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(output,
              "Embedded Tor runtime not found.\nFetching the official Tor Expert Bundle (first TOR run only)...\n");
    if (c.error) {
      ASSERT_FALSE(located.has_value());
      EXPECT_EQ(located.error().message, c.error);
    } else {
      ASSERT_TRUE(located.has_value()) << located.error().message;
      EXPECT_EQ(read_file(located->tor_exe), "fetched\n");
    }
  }
}

}  // namespace
}  // namespace tor
