// Child processes: start a program with arguments and a working folder, the
// standard streams inherited; ask without waiting whether it ended, terminate
// it, wait for it, and describe how it ended.
//
// Every child is tied to this program's lifetime: when the program ends, in
// any way including a crash, the operating system kills the children still
// running (a kill-on-close job object on Windows, a parent-death signal on
// Linux). A Process that is destroyed while its child still runs terminates
// the child and waits for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace platform {

struct ProcessOptions {
  std::filesystem::path program;                           // full path; no search is made
  std::vector<std::string> arguments;                      // after the program name; UTF-8 on Windows
  std::optional<std::filesystem::path> working_directory;  // inherited when empty
};

struct ExitStatus {
  enum class Kind { Exited, Signaled };
  Kind kind = Kind::Exited;
  std::uint32_t code = 0;  // exit code, or the signal number

  bool success() const { return kind == Kind::Exited && code == 0; }
};

// "exit code: 3", "exit code: 0xc0000005" when the highest bit is set,
// "signal: 9" for a child ended by a signal.
std::string exit_status_text(const ExitStatus& status);

// What a Process without a child (moved from, or never started) answers.
inline constexpr const char* NO_CHILD_PROCESS = "no child process";

class Process {
 public:
  Process() = default;
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  bool valid() const;
  std::int64_t id() const;

  // The exit status when the child has ended, nothing while it runs.
  talvo::Result<std::optional<ExitStatus>> try_wait();
  // Ends the child at once: TerminateProcess with exit code 1 on Windows,
  // SIGKILL elsewhere, where each child leads a process group of its own and
  // the whole group is killed, so what the child started (a script's
  // programs, Tor's transport) ends with it. A child that has already ended
  // is not an error.
  talvo::Result<void> terminate();
  talvo::Result<ExitStatus> wait();

 private:
  friend talvo::Result<Process> start_process(const ProcessOptions& options);
  void release();

#ifdef _WIN32
  void* handle_ = nullptr;
  std::uint32_t pid_ = 0;
#else
  int pid_ = -1;
#endif
  std::optional<ExitStatus> status_;  // set once the child has been reaped
};

talvo::Result<Process> start_process(const ProcessOptions& options);

}  // namespace platform
