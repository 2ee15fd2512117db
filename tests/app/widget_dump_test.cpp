// The widget dump of the automation hook: owner-only, never written through a
// link, whole frames only.
#include "app/automation/widget_dump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ui_harness.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// Links and owner-only modes as POSIX has them.
#ifndef _WIN32
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(WidgetDump, OwnerOnlyAndNeverThroughALink) {
  testing::UiHarness ui;
  const fs::path folder = ui.base_dir / "dumps";
  fs::create_directories(folder);
  const fs::path victim = folder / "victim";
  std::ofstream(victim) << "precious";

  // The dump path itself is a link: refused, the link and what it names stay.
  const fs::path link = folder / "linked-dump";
  fs::create_symlink(victim, link);
  write_widget_dump(link);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_EQ(contents(victim), "precious");

  // A link waiting at the temporary name an earlier version used is not
  // followed either; the dump is a plain file only its owner can read.
  const fs::path dump = folder / "dump";
  fs::create_symlink(victim, folder / "dump.tmp");
  write_widget_dump(dump);
  EXPECT_EQ(contents(victim), "precious");
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(dump)));
  EXPECT_EQ(fs::symlink_status(dump).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  const std::string frame = format_widget_registry();
  EXPECT_NE(frame.find("\t"), std::string::npos);
  EXPECT_EQ(contents(dump), frame);
  int temporaries = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    temporaries += entry.path().filename().string().starts_with("dump.tmp-") ? 1 : 0;
  }
  EXPECT_EQ(temporaries, 0);
}
#endif

// A secret on screen is dumped by its name and the SHA-256 of its text, so a
// script can tell which phrase is shown; its words never appear.
TEST(WidgetDump, SecretLineCarriesNameAndDigestNotText) {
  testing::UiHarness ui;
  clear_widget_registry();
  register_secret("shown_phrase", "abandon abandon about", {10, 20, 300, 40});
  register_widget(WidgetKind::Label, "plain", {10, 70, 30, 10});
  const std::string frame = format_widget_registry();
  EXPECT_NE(frame.find("\tshown_phrase\t"
                       "6b7525b7eaee4c93d08dd23387d6c0b9ece1449c031321ff86b2b5b130976663\n"),
            std::string::npos)
      << frame;
  EXPECT_NE(frame.find("\tplain\n"), std::string::npos) << frame;
  EXPECT_EQ(frame.find("abandon"), std::string::npos);
}

}  // namespace
}  // namespace app
