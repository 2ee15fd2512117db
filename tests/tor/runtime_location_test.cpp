// Finding the Tor programs in the candidate roots, and the per-user working
// copy with its ready marker. Symbolic links, the Linux setup script and the
// XDG folder rules are tested in links_test.cpp and runtime_location_posix_test.cpp.
#include "tor/runtime_location.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "tor/tree_search.h"
#include "runtime_location_fixture.h"
#include "system_texts.h"

namespace tor {
namespace {

using namespace tor_test;
using ::testing::HasSubstr;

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

TEST_F(RuntimeLocation, CandidateRootsInOrder) {
  // Never the current folder: only TALVO_WALLET_HOME and the program's folder.
  auto roots = candidate_roots();
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0], home);
  // This program's folder (TALVO_BINARY_DIR names it relative to a drive on Windows).
  EXPECT_EQ(roots[1].filename(), "tor");
  EXPECT_TRUE(fs::is_regular_file(roots[1] / ("talvo_tor_tests" TALVO_EXECUTABLE_SUFFIX)));
  {
    ScopedEnvironment invalid{"TALVO_WALLET_HOME", talvo::test::path_that_is_not_unicode()};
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
    const char* tor_content;     // expected in the working copy's tor, or null
    std::string error;           // expected message, or empty
    std::string tor_below_copy;  // expected tor path below the copy
  };
  auto upper = [](std::string text) {
    for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  // "lyrebird" with a dotted capital I (U+0130) in place of its i.
  std::string dotted = LYREBIRD_NAME;
  dotted.replace(dotted.find('i'), 1, "\xc4\xb0");
  const Case cases[] = {
      {"TALVO_WALLET_HOME comes first",
       [](RuntimeLocation& t) {
         make_runtime(t.home, "home");
         make_runtime(t.current, "current");
       },
       "tor from home", "", TOR_NAME},
      {"a root without lyrebird is passed over (and the current folder is no root)",
       [](RuntimeLocation& t) {
         make_runtime(t.home, "home", TOR_NAME, "");
         make_runtime(t.current, "current");
       },
       nullptr, nothing_found(), ""},
      {"other ASCII letter case is found",
       [&](RuntimeLocation& t) {
         make_runtime(t.home, "home", upper(TOR_NAME),
                      "pluggable_transports/LyreBird" + LYREBIRD_NAME.substr(8));
       },
       "tor from home", "", upper(TOR_NAME)},
      {"a name differing in a non-ASCII letter is not",
       [&](RuntimeLocation& t) { make_runtime(t.home, "home", TOR_NAME, "pluggable_transports/" + dotted); },
       nullptr, nothing_found(), ""},
      {"nested layout",
       [](RuntimeLocation& t) {
         make_runtime(t.home, "home", "tor/" + TOR_NAME, "tor/pluggable_transports/" + LYREBIRD_NAME);
       },
       "tor from home", "", "tor/" + TOR_NAME},
      {"a runtime planted in the current folder is not used",
       [](RuntimeLocation& t) { make_runtime(t.current, "current"); }, nullptr, nothing_found(), ""},
      {"nothing anywhere", [](RuntimeLocation&) {}, nullptr, nothing_found(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home);
    fs::remove_all(current / "runtime");
    fs::remove_all(data);
    fs::create_directories(home);
    c.setup(*this);
    auto located = locate_tor_runtime();
    if (!c.error.empty()) {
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
  write_file(current / SETUP_SCRIPT_NAME, "touch \"" + (temp.path / "script-ran").string() + "\"\nexit 0\n");
  auto located = locate_tor_runtime();
  ASSERT_FALSE(located.has_value());
  EXPECT_EQ(located.error().message, nothing_found());
  EXPECT_FALSE(fs::exists(temp.path / "script-ran"));
  EXPECT_FALSE(fs::exists(copy));
}

// The marker lists the SHA-256 of every copied file, sorted by path.
TEST_F(RuntimeLocation, MarkerRecordsEveryCopiedFile) {
  write_file(home / "runtime" / "tor" / TOR_NAME, "abc", true);
  write_file(home / "runtime" / "tor" / "pluggable_transports" / LYREBIRD_NAME, "", true);
  write_file(home / "runtime" / "tor" / "data" / "geoip", "abc");
  ASSERT_TRUE(locate_tor_runtime().has_value());
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  const std::string empty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
  EXPECT_EQ(read_file(copy / READY_MARKER_NAME), "TALVO TOR8 runtime\n" + abc + " data/geoip\n" + empty +
                                                     " pluggable_transports/" + LYREBIRD_NAME + "\n" + abc +
                                                     " " + TOR_NAME + "\n");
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
      {"the tor program changed",
       [](const fs::path& c) { write_file(c / "tor" / TOR_NAME, "planted", true); }, true},
      {"a recorded data file removed", [](const fs::path& c) { fs::remove(c / "tor" / "geoip"); }, true},
      {"an unrecorded tor found before the recorded one",
       [](const fs::path& c) { write_file(c / upper_case(TOR_NAME), "planted", true); }, true},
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
    expect_renewal_after(c.change, c.renewed);
  }
}

TEST_F(RuntimeLocation, ReadyCopyMissingLyrebirdIsRenewed) {
  make_runtime(home, "first");
  ASSERT_TRUE(locate_tor_runtime().has_value());
  make_runtime(home, "second");
  fs::remove(copy / "pluggable_transports" / LYREBIRD_NAME);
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
  EXPECT_EQ(located.error().message, nothing_found());
}

TEST_F(RuntimeLocation, AFileWhereTheCopyGoesIsReported) {
  make_runtime(home, "first");
  write_file(copy, "not a folder");
  auto located = locate_tor_runtime();
  ASSERT_FALSE(located.has_value());
  EXPECT_THAT(located.error().message, HasSubstr(talvo::test::not_a_folder_text()));
}

}  // namespace
}  // namespace tor
