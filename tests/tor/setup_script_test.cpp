// The Linux setup script: assembling the runtime from Debian's packages, and
// refusing an archive whose hash is not the pinned one. No test downloads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/process.h"
#include "tor/runtime_location.h"
#include "tor_test_support.h"

namespace tor {
namespace {

using namespace tor_test;

class SetupScript : public ::testing::Test {
 protected:
  TempFolder temp{"setup"};
  fs::path script = temp.path / "setup_tor_runtime.sh";

  void SetUp() override {
    // The copy the build put beside the program.
    fs::copy_file(fs::path(TALVO_BINARY_DIR) / "setup_tor_runtime.sh", script);
  }

  platform::ExitStatus run() {
    ::testing::internal::CaptureStdout();
    auto process = platform::start_process({.program = "/bin/sh", .arguments = {script.string()}, .working_directory = {}});
    EXPECT_TRUE(process.has_value());
    auto status = process->wait();
    output = ::testing::internal::GetCapturedStdout();
    return *status;
  }
  std::string output;
};

TEST_F(SetupScript, AssemblesTheRuntimeFromDebianPackages) {
  ScopedEnvironment source{"TALVO_TOR_SETUP_SOURCE", "debian"};
  write_file(temp.path / "runtime" / "tor" / "stale", "from an older install");
  auto status = run();
  ASSERT_TRUE(status.success()) << platform::exit_status_text(status) << output;
  EXPECT_EQ(read_file(temp.path / "runtime" / "tor" / "tor"), read_file("/usr/sbin/tor"));
  EXPECT_EQ(read_file(temp.path / "runtime" / "tor" / "pluggable_transports" / "lyrebird"),
            read_file("/usr/bin/snowflake-client"));
  EXPECT_FALSE(fs::exists(temp.path / "runtime" / "tor" / "stale"));
  auto found = find_runtime_in_root(temp.path);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->second, temp.path / "runtime" / "tor" / "pluggable_transports" / "lyrebird");
}

// Programs named tor and snowflake-client earlier on PATH are not taken: the
// runtime holds Debian's, by their installed paths.
TEST_F(SetupScript, TakesDebianProgramsByTheirPathsOnly) {
  const fs::path planted = temp.path / "planted-bin";
  write_file(planted / "tor", "#!/bin/sh\necho planted tor\n", true);
  write_file(planted / "snowflake-client", "#!/bin/sh\necho planted snowflake\n", true);
  const char* path = std::getenv("PATH");
  ScopedEnvironment search{"PATH", planted.string() + ":" + (path ? path : "/usr/bin:/bin")};
  ScopedEnvironment source{"TALVO_TOR_SETUP_SOURCE", "debian"};
  auto status = run();
  ASSERT_TRUE(status.success()) << platform::exit_status_text(status) << output;
  EXPECT_EQ(read_file(temp.path / "runtime" / "tor" / "tor"), read_file("/usr/bin/tor"));
  EXPECT_EQ(read_file(temp.path / "runtime" / "tor" / "pluggable_transports" / "lyrebird"),
            read_file("/usr/bin/snowflake-client"));
}

TEST_F(SetupScript, RefusesAnArchiveWithAnotherHash) {
  // A well-formed bundle layout whose bytes are not the pinned archive.
  fs::path fake = temp.path / "made" / "tor";
  write_file(fake / "tor", "#!/bin/sh\necho not tor\n", true);
  write_file(fake / "pluggable_transports" / "lyrebird", "#!/bin/sh\n", true);
  auto tar = platform::start_process({.program = "/bin/tar",
                                      .arguments = {"-czf", (temp.path / "bundle.tar.gz").string(), "-C",
                                                    (temp.path / "made").string(), "tor"},
                                      .working_directory = {}});
  ASSERT_TRUE(tar.has_value());
  ASSERT_TRUE(tar->wait()->success());
  ScopedEnvironment source{"TALVO_TOR_SETUP_SOURCE", "bundle"};
  ScopedEnvironment file{"TALVO_TOR_BUNDLE_FILE", (temp.path / "bundle.tar.gz").string()};
  auto status = run();
  EXPECT_EQ(platform::exit_status_text(status), "exit code: 1");
  EXPECT_THAT(output, ::testing::HasSubstr("does not match the pinned"));
  EXPECT_FALSE(fs::exists(temp.path / "runtime"));
}

}  // namespace
}  // namespace tor
