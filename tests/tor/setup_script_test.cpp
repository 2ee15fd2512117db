// The Linux setup script: assembling runtime/tor from Debian's tor and the
// wallet's own Snowflake transport (snowflake-client/lyrebird beside the
// script), building a missing transport with the checkout's build script, and
// failing clearly, with an earlier runtime left alone, when it cannot.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/process.h"
#include "tor/runtime_location.h"
#include "tor_test_support.h"

namespace tor {
namespace {

using namespace tor_test;
using ::testing::HasSubstr;

class SetupScript : public ::testing::Test {
 protected:
  TempFolder temp{"setup"};
  // Where the script lies, as beside the program; two levels down, so that
  // the checkout's scripts/ it may look for (../../scripts) is inside the test's folder.
  fs::path folder = temp.path / "dist" / "bin";
  const fs::path built_transport = TALVO_SNOWFLAKE_TRANSPORT;

  fs::path script() const { return folder / "setup_tor_runtime.sh"; }
  fs::path runtime() const { return folder / "runtime" / "tor"; }
  fs::path transport() const { return folder / "snowflake-client" / "lyrebird"; }

  void SetUp() override {
    // The copy the build put beside the program.
    fs::create_directories(folder);
    fs::copy_file(fs::path(TALVO_BINARY_DIR) / "setup_tor_runtime.sh", script());
  }

  void put_built_transport() {
    fs::create_directories(transport().parent_path());
    fs::copy_file(built_transport, transport());
  }

  // Runs the script as the program does (/bin/sh and its path).
  platform::ExitStatus run() {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    auto process = platform::start_process(
        {.program = "/bin/sh", .arguments = {script().string()}, .working_directory = {}});
    EXPECT_TRUE(process.has_value());
    auto status = process->wait();
    output = ::testing::internal::GetCapturedStdout();
    output += ::testing::internal::GetCapturedStderr();
    return *status;
  }
  std::string output;
};

TEST_F(SetupScript, AssemblesDebiansTorAndTheBuiltTransport) {
  put_built_transport();
  write_file(runtime() / "stale", "from an older install");
  auto status = run();
  ASSERT_TRUE(status.success()) << platform::exit_status_text(status) << output;
  EXPECT_EQ(read_file(runtime() / "tor"), read_file("/usr/bin/tor"));
  EXPECT_EQ(read_file(runtime() / "pluggable_transports" / "lyrebird"), read_file(built_transport));
  EXPECT_FALSE(fs::exists(runtime() / "stale"));
  auto found = find_runtime_in_root(folder);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->first, runtime() / "tor");
  EXPECT_EQ(found->second, runtime() / "pluggable_transports" / "lyrebird");
  // Nothing but the runtime is left in runtime/.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder / "runtime"))
    names.push_back(entry.path().filename().string());
  EXPECT_THAT(names, ::testing::ElementsAre("tor"));
  EXPECT_THAT(output, HasSubstr("Tor runtime installed in " + runtime().string()));
}

// A program named tor earlier on PATH is not taken: the runtime holds
// Debian's, by its installed path.
TEST_F(SetupScript, TakesDebiansTorByItsPathOnly) {
  put_built_transport();
  const fs::path planted = temp.path / "planted-bin";
  write_file(planted / "tor", "#!/bin/sh\necho planted tor\n", true);
  const char* path = std::getenv("PATH");
  ScopedEnvironment search{"PATH", planted.string() + ":" + (path ? path : "/usr/bin:/bin")};
  auto status = run();
  ASSERT_TRUE(status.success()) << platform::exit_status_text(status) << output;
  EXPECT_EQ(read_file(runtime() / "tor"), read_file("/usr/bin/tor"));
}

// Without the transport and with no build script to make it, the script fails,
// says which command builds it, and leaves an earlier runtime as it was.
TEST_F(SetupScript, WithoutTheTransportItFailsNamingTheBuildCommand) {
  write_file(runtime() / "tor", "earlier tor", true);
  write_file(runtime() / "pluggable_transports" / "lyrebird", "earlier transport", true);
  auto status = run();
  EXPECT_EQ(platform::exit_status_text(status), "exit code: 1");
  EXPECT_THAT(output, HasSubstr("scripts/build-snowflake-client.sh linux " + transport().string()));
  EXPECT_EQ(read_file(runtime() / "tor"), "earlier tor");
  EXPECT_EQ(read_file(runtime() / "pluggable_transports" / "lyrebird"), "earlier transport");
  EXPECT_FALSE(fs::exists(transport()));
}

// A build script that fails makes the setup fail; nothing is installed.
TEST_F(SetupScript, FailsWhenTheBuildOfTheTransportFails) {
  write_file(folder / "build-snowflake-client.sh", "echo 'no Go here' >&2\nexit 3\n", true);
  auto status = run();
  EXPECT_EQ(platform::exit_status_text(status), "exit code: 1");
  EXPECT_THAT(output, HasSubstr("no Go here"));
  EXPECT_THAT(output, HasSubstr("building the Snowflake transport failed"));
  EXPECT_FALSE(fs::exists(folder / "runtime" / "tor"));
}

// In a build folder build/<name> of a checkout, a missing transport is built
// with the checkout's scripts/build-snowflake-client.sh (its cache makes this
// quick after the build made the test's transport) and then installed.
TEST_F(SetupScript, BuildsAMissingTransportWithTheCheckoutsBuildScript) {
  const fs::path checkout = temp.path / "checkout";
  const fs::path source = TALVO_SOURCE_DIR;
  for (const char* file : {"scripts/build-snowflake-client.sh", "packaging/snowflake/front-domains.patch"}) {
    fs::create_directories((checkout / file).parent_path());
    fs::copy_file(source / file, checkout / file);
  }
  folder = checkout / "build" / "release";
  SetUp();
  auto status = run();
  ASSERT_TRUE(status.success()) << platform::exit_status_text(status) << output;
  EXPECT_THAT(output, HasSubstr("building it with"));
  // The builds are reproducible: the same bytes as the test's transport.
  EXPECT_EQ(read_file(transport()), read_file(built_transport));
  EXPECT_EQ(read_file(runtime() / "pluggable_transports" / "lyrebird"), read_file(built_transport));
  EXPECT_EQ(read_file(runtime() / "tor"), read_file("/usr/bin/tor"));
}

}  // namespace
}  // namespace tor
