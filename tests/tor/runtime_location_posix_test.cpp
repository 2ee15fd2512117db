// The Linux rules of the runtime location: the setup script run by /bin/sh,
// and the per-user folder from XDG_DATA_HOME or else HOME.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "runtime_location_fixture.h"

namespace tor {
namespace {

using namespace tor_test;

TEST_F(RuntimeLocation, UserFolderUnsetFailsOnlyAfterTheSourceIsFound) {
  ScopedEnvironment no_data{"XDG_DATA_HOME", std::nullopt};
  ScopedEnvironment no_home{"HOME", std::nullopt};
  auto located = locate_tor_runtime();
  ASSERT_FALSE(located.has_value());
  EXPECT_EQ(located.error().message,
            "embedded Tor runtime is missing and setup_tor_runtime.sh was not found");
  make_runtime(home, "home");
  located = locate_tor_runtime();
  ASSERT_FALSE(located.has_value());
  EXPECT_EQ(located.error().message, "HOME is not available");
}

TEST_F(RuntimeLocation, HomeFallbackWhenXdgDataHomeIsUnset) {
  ScopedEnvironment no_data{"XDG_DATA_HOME", std::nullopt};
  ScopedEnvironment user_home{"HOME", temp.path / "user"};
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
       "echo fetched > \"$here/runtime/tor/tor\"\necho fetched > "
       "\"$here/runtime/tor/pluggable_transports/lyrebird\"\n",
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
    EXPECT_EQ(
        output,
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

// Whether `pid` names a process that has not ended: an ended one that its
// new parent has not reaped yet (a zombie) counts as ended.
bool running(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  const auto after_name = text.rfind(')');
  return after_name != std::string::npos && after_name + 2 < text.size() && text[after_name + 2] != 'Z';
}

// CANCEL while the setup script runs ends the script and what it started
// (here a `sleep` in the background, as a build would start a compiler).
TEST_F(RuntimeLocation, CancelEndsTheSetupScriptAndWhatItStarted) {
  write_file(home / "setup_tor_runtime.sh",
             "sleep 300 &\necho $! > \"$(dirname \"$0\")/started.pid.new\"\n"
             "mv \"$(dirname \"$0\")/started.pid.new\" \"$(dirname \"$0\")/started.pid\"\nwait\n");
  const fs::path pid_file = home / "started.pid";
  int asked = 0;
  ::testing::internal::CaptureStdout();
  auto located = locate_tor_runtime([&] {
    ++asked;
    return fs::exists(pid_file);
  });
  ::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(located.has_value());
  EXPECT_EQ(located.error().kind, talvo::ErrorKind::cancelled);
  EXPECT_EQ(located.error().message, "cancelled");
  EXPECT_GT(asked, 1) << "asked while the script ran, not only once";
  std::string started;
  std::ifstream(pid_file) >> started;
  ASSERT_FALSE(started.empty());
  // SIGKILL is delivered at once, the end of the process follows it; the
  // bound only keeps a broken kill from hanging the test.
  for (int i = 0; i < 500 && running(started); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(running(started)) << "the script's background program outlived CANCEL";
  EXPECT_FALSE(fs::exists(data / "TALVO_WALLET" / "tor8")) << "nothing is prepared after CANCEL";
}

}  // namespace
}  // namespace tor
