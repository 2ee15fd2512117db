// Child processes with pipes, on fork and exec (Linux).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "child_process.h"

namespace talvo::test {
namespace {

// Starts a helper with fork and exec, its standard input and output on two pipes, and reaps it
// with waitpid. The constructor keeps one end of each pipe; fill() polls the output end and
// appends to buffer_, from which the line and whole-output readers take their text. Deadlines are
// points in time, so repeated fill() calls share one limit. wait() stores the exit code and sets
// ended_, so a reaped pid is not waited for again.
std::runtime_error system_failure(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

// Clamped at 0 because poll takes a negative timeout as no limit. A deadline already past still
// lets poll report output that is ready.
int remaining_ms(std::chrono::steady_clock::time_point deadline) {
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

std::string find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    if (!folder.empty()) {
      std::string candidate = folder + "/" + name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  throw std::runtime_error("'" + name + "' was not found on PATH");
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  if (argv.empty()) throw std::runtime_error("no program to start");
  // A helper that dies early must not take the test process with it when we write.
  ::signal(SIGPIPE, SIG_IGN);
  int in_pipe[2];
  int out_pipe[2];
  // Close-on-exec keeps the child from holding our ends: with a copy of in_pipe[1] it would never
  // see its input end. The dup2 copies lack the flag and survive exec.
  if (::pipe2(in_pipe, O_CLOEXEC) != 0) throw system_failure("pipe");
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
    ::close(in_pipe[0]);
    ::close(in_pipe[1]);
    throw system_failure("pipe");
  }
  // Built before the fork, since allocating is not async-signal-safe. The pointers borrow argv's
  // strings, and execv needs the closing null.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t parent = ::getpid();

  const pid_t pid = ::fork();
  if (pid < 0) throw system_failure("fork");
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no death signal will come; a changed parent id
    // reveals that.
    if (::getppid() != parent) ::_exit(127);
    ::dup2(in_pipe[0], STDIN_FILENO);
    ::dup2(out_pipe[1], STDOUT_FILENO);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  pid_ = pid;
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  stdin_ = in_pipe[1];
  stdout_ = out_pipe[0];
}

ChildProcess::~ChildProcess() {
  close_stdin();
  try {
    if (!ended_) wait(std::chrono::milliseconds(3000));
  } catch (const std::exception&) {
    kill_now();
  }
  close_stdout();
}

void ChildProcess::kill_now() { ::kill(static_cast<pid_t>(pid_), SIGKILL); }

void ChildProcess::write_all(std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(static_cast<int>(stdin_), data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw system_failure("write to child");
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
}

void ChildProcess::close_stdin() {
  if (stdin_ >= 0) {
    ::close(static_cast<int>(stdin_));
    stdin_ = -1;
  }
}

void ChildProcess::close_stdout() {
  if (stdout_ >= 0) {
    ::close(static_cast<int>(stdout_));
    stdout_ = -1;
  }
}

bool ChildProcess::fill(std::chrono::steady_clock::time_point deadline) {
  pollfd p{static_cast<int>(stdout_), POLLIN, 0};
  int ready = ::poll(&p, 1, remaining_ms(deadline));
  if (ready < 0) {
    // An interrupted call counts as "not ended": the caller loops and comes back with the same
    // deadline.
    if (errno == EINTR) return true;
    throw system_failure("poll");
  }
  if (ready == 0) throw std::runtime_error("timed out waiting for the child's output");
  char chunk[65536];
  ssize_t n = ::read(static_cast<int>(stdout_), chunk, sizeof chunk);
  if (n < 0) {
    if (errno == EINTR) return true;
    throw system_failure("read from child");
  }
  if (n == 0) return false;
  buffer_.append(chunk, static_cast<size_t>(n));
  return true;
}

int ChildProcess::wait(std::chrono::milliseconds timeout) {
  if (ended_) return exit_code_;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  const auto pid = static_cast<pid_t>(pid_);
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) throw system_failure("waitpid");
    if (std::chrono::steady_clock::now() >= deadline) {
      kill_now();
      // SIGKILL cannot be ignored, so this blocking wait ends, and it reaps the zombie.
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // An exit with 3 gives 3; a child killed above gives 128 + 9 = 137.
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ended_ = true;
  return exit_code_;
}

}  // namespace talvo::test
