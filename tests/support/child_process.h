// A child process with pipes to its standard input and output, for tests that
// drive helper programs (the Node.js chainsim and signature oracle, a SOCKS
// proxy, the Python vault reader). Its standard error is inherited, so the
// helper's complaints show in the test log. The child dies with the test
// process: a parent-death signal on Linux (strictly, when the thread that
// started it ends, so start helpers from the test's own thread), a job object
// that kills on close on Windows. A ChildProcess that is destroyed closes the
// child's input, waits a moment, then kills it.
//
// Under Wine a Linux program (node, python3) can be started too. Wine hands it
// only handles backed by a Unix file descriptor, which its pipes are not, so
// such a program talks over one loopback socket for both streams. Wine runs it
// outside its own process table and gives no handle to it, so it cannot be
// waited for or killed: it ends when its input closes, and wait() then reports
// -1 once its output has ended.
//
// Failures throw std::runtime_error: this is test support, and an exception
// fails the calling test with its message.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvo::test {

// Full path of the program `name` found in a folder of PATH (on Windows also
// with the extensions of PATHEXT).
std::string find_on_path(const std::string& name);

class ChildProcess {
 public:
  // argv[0] is the program's full path.
  explicit ChildProcess(const std::vector<std::string>& argv);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  std::int64_t pid() const { return pid_; }

  void write_all(std::string_view data);
  void close_stdin();
  // One line of standard output, without its line feed.
  std::string read_line(std::chrono::milliseconds timeout);
  // Standard output up to its end.
  std::string read_to_end(std::chrono::milliseconds timeout);
  // The exit code (128 + the signal number for a child ended by a signal);
  // kills the child after `timeout`.
  int wait(std::chrono::milliseconds timeout);

 private:
  // Reads what is available within the deadline into buffer_; false at the end of output.
  bool fill(std::chrono::steady_clock::time_point deadline);
  void kill_now();
  void close_stdout();

  std::int64_t pid_ = -1;
  std::intptr_t process_ = 0;  // Windows: the process handle, 0 when Wine gave none
  std::intptr_t stdin_ = -1;   // file descriptor or pipe handle
  std::intptr_t stdout_ = -1;
  bool socket_streams_ = false;  // Windows: stdin_ and stdout_ are one socket
  std::string buffer_;
  int exit_code_ = -1;
  bool ended_ = false;
};

}  // namespace talvo::test
