// Child processes: start, poll, terminate, wait and the exit status text.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "process_probe.h"
#include "system_texts.h"
#include "temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The small test program: "exit N", "sleep S" or "cwd FILE".
Process start_child(std::vector<std::string> arguments, std::optional<fs::path> folder = std::nullopt) {
  // Starts the helper program that all running-child tests share. The returned Process owns the
  // child, so the caller must keep it as long as the child should run.
  auto process = start_process(
      {.program = TALVO_TEST_CHILD, .arguments = std::move(arguments), .working_directory = folder});
  EXPECT_TRUE(process.has_value()) << process.error().message;
  return std::move(*process);
}

// Codes with the highest bit set are written in hexadecimal, the others in decimal. The table
// holds both sides of the border: 0x7FFFFFFF gives 2147483647, and one more gives 0x80000000.
TEST(ExitStatusText, NamesCodesAndSignals) {
  struct Case {
    const char* name;
    ExitStatus status;
    const char* text;
  };
  const Case cases[] = {
      {"zero", {ExitStatus::Kind::Exited, 0}, "exit code: 0"},
      {"one", {ExitStatus::Kind::Exited, 1}, "exit code: 1"},
      {"largest decimal", {ExitStatus::Kind::Exited, 0x7FFFFFFF}, "exit code: 2147483647"},
      {"highest bit set", {ExitStatus::Kind::Exited, 0xC0000005}, "exit code: 0xc0000005"},
      {"only highest bit", {ExitStatus::Kind::Exited, 0x80000000}, "exit code: 0x80000000"},
      {"signal", {ExitStatus::Kind::Signaled, 9}, "signal: 9"},
  };
  for (const auto& c : cases) EXPECT_EQ(exit_status_text(c.status), c.text) << c.name;
}

TEST(Process, ReportsExitCode) {
  Process process = start_child({"exit", "7"});
  auto status = process.wait();
  ASSERT_TRUE(status.has_value()) << status.error().message;
  EXPECT_EQ(exit_status_text(*status), "exit code: 7");
  EXPECT_FALSE(status->success());
}

TEST(Process, PollsWithoutWaiting) {
  Process sleeper = start_child({"sleep", "5"});
  // The result has two layers: the outer one fails if the poll itself failed, the inner one is
  // empty while the child is still running.
  auto running = sleeper.try_wait();
  ASSERT_TRUE(running.has_value());
  EXPECT_FALSE(running->has_value());
  // Ending the child here keeps the wait below from lasting the full 5 seconds.
  ASSERT_TRUE(sleeper.terminate().has_value());
  auto status = sleeper.wait();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(exit_status_text(*status), talvo::test::terminated_status_text());
  // Once reaped, polling and terminating again are harmless.
  auto again = sleeper.try_wait();
  ASSERT_TRUE(again.has_value());
  ASSERT_TRUE(again->has_value());
  EXPECT_TRUE(sleeper.terminate().has_value());
}

TEST(Process, PollSeesTheEnd) {
  Process process = start_child({"exit", "0"});
  // Polls up to 200 times with 10 ms between, so a child that never ends fails the test after
  // about 2 seconds instead of hanging it.
  for (int i = 0; i < 200; ++i) {
    auto status = process.try_wait();
    ASSERT_TRUE(status.has_value());
    if (status->has_value()) {
      EXPECT_TRUE((*status)->success());
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  FAIL() << "child never ended";
}

TEST(Process, RunsInTheGivenFolder) {
  talvo::test::TempFolder temp{"process"};
  fs::path folder = temp.path;
  // The child writes its working folder into a file named relative to that folder, so even finding
  // the file shows where it ran.
  Process process = start_child({"cwd", "here.txt"}, folder);
  ASSERT_TRUE(process.wait().has_value());
  std::ifstream file(folder / "here.txt");
  std::string line;
  std::getline(file, line);
  // Compares the folders themselves and not their spelling, since the system may report a path
  // with links resolved.
  EXPECT_TRUE(fs::equivalent(fs::path(line), folder)) << line;
}

// The failure must come from start_process itself, not later as the exit code of a child.
TEST(Process, MissingProgramFailsWithTheSystemMessage) {
  talvo::test::TempFolder temp{"process"};
  auto process = start_process({.program = temp.path / "program", .arguments = {}, .working_directory = {}});
  ASSERT_FALSE(process.has_value());
  EXPECT_EQ(process.error().message, talvo::test::missing_file_text());
}

TEST(Process, MissingFolderFailsWithTheSystemMessage) {
  talvo::test::TempFolder temp{"process"};
  // The program exists here, so the missing folder is the only possible cause.
  auto process = start_process(
      {.program = TALVO_TEST_CHILD, .arguments = {"exit", "0"}, .working_directory = temp.path / "missing"});
  ASSERT_FALSE(process.has_value());
  EXPECT_EQ(process.error().message, talvo::test::missing_working_folder_text());
}

TEST(Process, DestroyingARunningProcessEndsIt) {
  // Kept outside the block because the objects that know the id are gone when it is checked.
  std::int64_t pid;
  {
    Process process = start_child({"sleep", "5"});
    pid = process.id();
    // Ownership moves along with the object: the source becomes invalid, and the child ends when
    // the new owner is destroyed.
    Process moved = std::move(process);
    EXPECT_FALSE(process.valid());
    EXPECT_TRUE(moved.valid());
  }
  EXPECT_FALSE(talvo::test::process_exists(pid));  // ended (and reaped on POSIX)
}

TEST(Process, ChildStartedFromAnEndedThreadKeepsRunning) {
  // The parent-death signal follows the forking thread, so a child started by a
  // job thread that has finished must still be alive.
  std::optional<Process> process;
  // The join makes sure that the starting thread has ended before the child is looked at.
  std::thread([&] { process = start_child({"sleep", "5"}); }).join();
  // Leaves time for a wrongly sent signal to take effect, while staying well within the child's 5
  // seconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto status = process->try_wait();
  ASSERT_TRUE(status.has_value());
  EXPECT_FALSE(status->has_value()) << "child died with the thread that asked for it";
}

}  // namespace
}  // namespace platform
