// New files that never replace anything, and replacing a file without writing
// through a link.
#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace platform {
namespace {

namespace fs = std::filesystem;

// A scratch folder that exists as long as the object does. The process id in its name keeps test
// programs running at the same time apart.
struct Folder {
  fs::path path;
  explicit Folder(const std::string& name) {
    path = fs::temp_directory_path() / ("talvo-file-io-" + name + "-" + std::to_string(current_process_id()));
    // Clears what an earlier run with the same process id may have left, so that entry counts
    // start from zero.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
};

// The span points into the given text without copying it, so the text must outlive the span. The
// callers pass string literals.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Binary mode keeps line endings as they are. A file that cannot be opened reads as an empty
// string, just like an empty file.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Counts direct entries only, without descending. A link counts as one entry even if its target
// does not exist.
int entry_count(const fs::path& folder) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    (void)entry;
    ++count;
  }
  return count;
}

// Only the owner may read or write (POSIX; Windows files take their folder's
// permissions).
void expect_owner_only(const fs::path& path) {
#ifndef _WIN32
  // Compares the exact mode, 0600, so any extra bit fails. The status is read without following
  // links, so it describes the name itself.
  EXPECT_EQ(fs::symlink_status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write) << path;
#else
  (void)path;
#endif
}

// Whatever is at the target, create_file_durably leaves it as it was and says
// so; only a free name gets the new file, readable by its owner alone.
TEST(CreateFileDurably, NeverReplacesWhatIsThere) {
  // Each case prepares the target name, states the expected outcome and then checks what stands
  // there afterwards.
  struct Case {
    const char* name;
    std::function<void(const fs::path& target, const fs::path& folder)> setup;
    CreateOutcome outcome;
    std::function<void(const fs::path& target, const fs::path& folder)> check;
  };
  const Case cases[] = {
      {"free name", [](const fs::path&, const fs::path&) {}, CreateOutcome::Created,
       [](const fs::path& target, const fs::path&) {
         EXPECT_EQ(contents(target), "new");
         expect_owner_only(target);
       }},
      {"a file", [](const fs::path& target, const fs::path&) { std::ofstream(target) << "old"; },
       CreateOutcome::AlreadyExists,
       [](const fs::path& target, const fs::path&) { EXPECT_EQ(contents(target), "old"); }},
#ifndef _WIN32
      {"a dangling link",
       [](const fs::path& target, const fs::path& folder) { fs::create_symlink(folder / "nowhere", target); },
       CreateOutcome::AlreadyExists,
       [](const fs::path& target, const fs::path& folder) {
         // The status is taken from the link itself, since a plain exists() follows it and would
         // report a dangling link as absent.
         EXPECT_TRUE(fs::is_symlink(fs::symlink_status(target)));
         // Creating through the link would have made this file.
         EXPECT_FALSE(fs::exists(folder / "nowhere"));
       }},
#endif
      {"a folder", [](const fs::path& target, const fs::path&) { fs::create_directory(target); },
       CreateOutcome::AlreadyExists,
       [](const fs::path& target, const fs::path&) { EXPECT_TRUE(fs::is_directory(target)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilt in every iteration, so no case sees what the previous one left.
    Folder folder("create");
    const fs::path target = folder.path / "talvo.wallet";
    c.setup(target, folder.path);
    auto created = create_file_durably(target, bytes_of("new"));
    // An occupied name is a successful result with the value AlreadyExists, not an error, so this
    // holds for every case.
    ASSERT_TRUE(created) << created.error().message;
    EXPECT_EQ(*created, c.outcome);
    c.check(target, folder.path);
    // The one entry is either the new file or what the setup put there.
    EXPECT_EQ(entry_count(folder.path), 1) << "a temporary file was left";
  }
}

// Only a name is built, with 16 characters after the fixed part. Keeping it in the target's folder
// lets a later rename stay on one file system.
TEST(RandomTemporaryPath, IsBesideTheTargetAndNeverRepeats) {
  const fs::path target = fs::path("data") / "talvo.wallet";
  const fs::path a = random_temporary_path(target);
  const fs::path b = random_temporary_path(target);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.parent_path(), target.parent_path());
  EXPECT_TRUE(a.filename().string().starts_with("talvo.tmp-")) << a;
  EXPECT_EQ(a.filename().string().size(), std::string("talvo.tmp-").size() + 16) << a;
}

// A link at the target is refused and what it names stays as it was; a plain
// target is replaced by a file only its owner can read.
TEST(ReplaceFile, WritesOnlyWhereTheNameSays) {
  Folder folder("replace");
  // Counts what must remain at the end: the plain file, and on POSIX also the victim and the link,
  // which makes 3. A leftover temporary file would raise the number.
  int expected_entries = 1;
#ifndef _WIN32
  const fs::path victim = folder.path / "victim";
  std::ofstream(victim) << "precious";
  const fs::path link = folder.path / "dump";
  fs::create_symlink(victim, link);
  auto refused = replace_file(link, bytes_of("frame"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, link.string() + " is a link; not written through it");
  EXPECT_EQ(contents(victim), "precious");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  expected_entries += 2;
#endif

  const fs::path plain = folder.path / "plain";
  std::ofstream(plain) << "old";
  // The old file starts as 0644, so ending with 0600 shows that its permissions are not carried
  // over to the replacement.
  fs::permissions(
      plain, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  ASSERT_TRUE(replace_file(plain, bytes_of("frame")));
  EXPECT_EQ(contents(plain), "frame");
  expect_owner_only(plain);
  EXPECT_EQ(entry_count(folder.path), expected_entries);
}

}  // namespace
}  // namespace platform
