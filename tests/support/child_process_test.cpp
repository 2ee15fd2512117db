// The child process helper itself, on the small test program: pipes both
// ways, exit codes, and the time limits that kill a child that hangs.
#include "child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "process_probe.h"

namespace talvo::test {
namespace {

using namespace std::chrono_literals;

TEST(ChildProcess, PipesBothWays) {
  ChildProcess child({TALVO_TEST_CHILD, "echo"});
  child.write_all("first line\nsecond");
  EXPECT_EQ(child.read_line(10s), "first line");
  child.write_all(" line\nthird, unfinished");
  child.close_stdin();
  EXPECT_EQ(child.read_to_end(10s), "second line\nthird, unfinished");
  EXPECT_EQ(child.wait(10s), 0);
}

TEST(ChildProcess, ReportsTheExitCode) {
  for (int code : {0, 3, 42}) {
    ChildProcess child({TALVO_TEST_CHILD, "exit", std::to_string(code)});
    EXPECT_EQ(child.wait(10s), code);
  }
}

TEST(ChildProcess, WaitKillsAChildThatOverstays) {
  ChildProcess child({TALVO_TEST_CHILD, "sleep", "30"});
  const auto pid = child.pid();
  EXPECT_TRUE(process_exists(pid));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_NE(child.wait(300ms), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_FALSE(process_exists(pid));
}

TEST(ChildProcess, ReadingGivesUpAtTheLimit) {
  ChildProcess child({TALVO_TEST_CHILD, "sleep", "30"});
  EXPECT_THROW(child.read_line(200ms), std::runtime_error);
  ChildProcess quiet({TALVO_TEST_CHILD, "exit", "0"});
  EXPECT_THROW(quiet.read_line(10s), std::runtime_error);  // output ended without a line
}

}  // namespace
}  // namespace talvo::test
