// Child processes: start, poll, terminate, wait and the exit status text.
#include "platform/process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace platform {
namespace {

namespace fs = std::filesystem;

Process start_shell(const std::string& script, std::optional<fs::path> folder = std::nullopt) {
  auto process = start_process({.program = "/bin/sh", .arguments = {"-c", script}, .working_directory = folder});
  EXPECT_TRUE(process.has_value()) << process.error().message;
  return std::move(*process);
}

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
  Process process = start_shell("exit 7");
  auto status = process.wait();
  ASSERT_TRUE(status.has_value()) << status.error().message;
  EXPECT_EQ(exit_status_text(*status), "exit code: 7");
  EXPECT_FALSE(status->success());
}

TEST(Process, PollsWithoutWaiting) {
  Process sleeper = start_shell("exec sleep 5");
  auto running = sleeper.try_wait();
  ASSERT_TRUE(running.has_value());
  EXPECT_FALSE(running->has_value());
  ASSERT_TRUE(sleeper.terminate().has_value());
  auto status = sleeper.wait();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(exit_status_text(*status), "signal: 9");
  // Once reaped, polling and terminating again are harmless.
  auto again = sleeper.try_wait();
  ASSERT_TRUE(again.has_value());
  ASSERT_TRUE(again->has_value());
  EXPECT_TRUE(sleeper.terminate().has_value());
}

TEST(Process, PollSeesTheEnd) {
  Process process = start_shell("exit 0");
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
  fs::path folder = fs::temp_directory_path() / ("talvo-process-" + std::to_string(getpid()));
  fs::create_directories(folder);
  Process process = start_shell("pwd > here.txt", folder);
  ASSERT_TRUE(process.wait().has_value());
  std::ifstream file(folder / "here.txt");
  std::string line;
  std::getline(file, line);
  EXPECT_EQ(fs::path(line), fs::canonical(folder));
  fs::remove_all(folder);
}

TEST(Process, MissingProgramFailsWithTheSystemMessage) {
  auto process = start_process({.program = "/nonexistent/program", .arguments = {}, .working_directory = {}});
  ASSERT_FALSE(process.has_value());
  EXPECT_NE(process.error().message.find("No such file or directory"), std::string::npos)
      << process.error().message;
}

TEST(Process, MissingFolderFailsWithTheSystemMessage) {
  auto process = start_process({.program = "/bin/true", .arguments = {}, .working_directory = "/nonexistent/folder"});
  ASSERT_FALSE(process.has_value());
  EXPECT_NE(process.error().message.find("No such file or directory"), std::string::npos);
}

TEST(Process, DestroyingARunningProcessEndsIt) {
  std::int64_t pid;
  {
    Process process = start_shell("exec sleep 5");
    pid = process.id();
    Process moved = std::move(process);
    EXPECT_FALSE(process.valid());
    EXPECT_TRUE(moved.valid());
  }
  EXPECT_NE(kill(static_cast<pid_t>(pid), 0), 0);  // reaped, no longer exists
}

TEST(Process, ChildStartedFromAnEndedThreadKeepsRunning) {
  // The parent-death signal follows the forking thread, so a child started by a
  // job thread that has finished must still be alive.
  std::optional<Process> process;
  std::thread([&] { process = start_shell("exec sleep 5"); }).join();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto status = process->try_wait();
  ASSERT_TRUE(status.has_value());
  EXPECT_FALSE(status->has_value()) << "child died with the thread that asked for it";
}

}  // namespace
}  // namespace platform
