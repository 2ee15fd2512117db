// Scripts run by the POSIX shell.
#include "platform/script_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace platform {
namespace {

// The script path is the only argument the shell gets, so sh opens and reads the file itself and
// the script needs no execute permission.
TEST(ScriptRunner, ShellScriptsRunUnderBinSh) {
  auto options = script_process_options("/opt/wallet/setup_tor_runtime.sh");
  ASSERT_TRUE(options) << options.error().message;
  EXPECT_EQ(options->program, std::filesystem::path("/bin/sh"));
  EXPECT_EQ(options->arguments, std::vector<std::string>{"/opt/wallet/setup_tor_runtime.sh"});
}

}  // namespace
}  // namespace platform
