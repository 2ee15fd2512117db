// A child process with pipes to its standard input and output, for tests that
// drive the Node.js helpers (chainsim, the signature oracle). Its standard error
// is inherited, so the helper's complaints show in the test log. The child is
// killed when the test process dies (parent-death signal; strictly, when the
// thread that started it ends, so start helpers from the test's own thread),
// and a ChildProcess that is destroyed closes the child's input, waits a
// moment, then kills it.
//
// Failures throw std::runtime_error: this is test support, and an exception
// fails the calling test with its message.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace talvo::test {

// Full path of `name` found in a folder of PATH.
std::string find_on_path(const std::string& name);

class ChildProcess {
 public:
  // argv[0] is the program's full path.
  explicit ChildProcess(const std::vector<std::string>& argv);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t pid() const { return pid_; }

  void write_all(std::string_view data);
  void close_stdin();
  // One line of standard output, without its line feed.
  std::string read_line(std::chrono::milliseconds timeout);
  // Standard output up to its end.
  std::string read_to_end(std::chrono::milliseconds timeout);
  // The exit code, or 128 + the signal number; kills the child after `timeout`.
  int wait(std::chrono::milliseconds timeout);

 private:
  // Reads what is available within the deadline into buffer_; false at the end of output.
  bool fill(std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  std::string buffer_;
  int exit_code_ = -1;
};

}  // namespace talvo::test
