// Child processes on POSIX systems.
//
// Children are forked by one spawner thread that lives as long as the program.
// On Linux each child asks for SIGKILL when its parent dies (PR_SET_PDEATHSIG);
// the kernel sends that signal when the *thread* that forked it ends, so forking
// from a short-lived job thread would kill the child as soon as that job ends.
// The spawner never ends before the process does, which also covers a crash.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "platform/system_error.h"

namespace platform {
namespace {

struct SpawnRequest {
  std::string program;
  std::vector<std::string> arguments;
  std::string working_directory;  // empty: inherit
  std::promise<talvo::Result<int>> result;
};

talvo::Result<int> fork_and_exec(SpawnRequest& request) {
  std::vector<char*> argv;
  argv.push_back(request.program.data());
  for (auto& argument : request.arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const char* directory = request.working_directory.empty() ? nullptr : request.working_directory.c_str();

  // The child reports a failed chdir or exec through this pipe; a successful
  // exec closes it (close-on-exec) and the parent reads nothing.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return talvo::fail(last_system_error_text());

  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    std::string message = last_system_error_text();
    close(report[0]);
    close(report[1]);
    return talvo::fail(std::move(message));
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    close(report[0]);
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // the parent died before prctl took hold
#endif
    // Signals ignored here (SIGPIPE by network code) would stay ignored in the child.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &default_action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // A group of its own, so that terminate() reaches everything it starts.
    setpgid(0, 0);
    int error = 0;
    if (directory != nullptr && chdir(directory) != 0) {
      error = errno;
    } else {
      execv(argv[0], argv.data());
      error = errno;
    }
    ssize_t ignored = write(report[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }

  close(report[1]);
  int child_error = 0;
  ssize_t got;
  do {
    got = read(report[0], &child_error, sizeof child_error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof child_error)) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return talvo::fail(system_error_text(std::error_code(child_error, std::system_category())));
  }
  return pid;
}

class Spawner {
 public:
  static Spawner& instance() {
    // Never destroyed: the thread must outlive every child it forked.
    static Spawner* spawner = new Spawner;
    return *spawner;
  }

  talvo::Result<int> spawn(SpawnRequest request) {
    auto future = request.result.get_future();
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(&request);
    }
    wake_.notify_one();
    return future.get();
  }

 private:
  Spawner() {
    std::thread([this] { run(); }).detach();
  }

  [[noreturn]] void run() {
    for (;;) {
      SpawnRequest* request;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !queue_.empty(); });
        request = queue_.front();
        queue_.pop_front();
      }
      request->result.set_value(fork_and_exec(*request));
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<SpawnRequest*> queue_;
};

ExitStatus decode_wait_status(int status) {
  if (WIFSIGNALED(status)) {
    return {ExitStatus::Kind::Signaled, static_cast<std::uint32_t>(WTERMSIG(status))};
  }
  return {ExitStatus::Kind::Exited, static_cast<std::uint32_t>(WEXITSTATUS(status))};
}

}  // namespace

talvo::Result<Process> start_process(const ProcessOptions& options) {
  SpawnRequest request;
  // The program is looked up before the working folder changes.
  std::error_code error;
  std::filesystem::path program = std::filesystem::absolute(options.program, error);
  if (error) return talvo::fail(system_error_text(error));
  request.program = program.native();
  request.arguments = options.arguments;
  if (options.working_directory) request.working_directory = options.working_directory->native();
  auto pid = Spawner::instance().spawn(std::move(request));
  if (!pid) return std::unexpected(pid.error());
  Process process;
  process.pid_ = *pid;
  return process;
}

Process::Process(Process&& other) noexcept : pid_(other.pid_), status_(other.status_) {
  other.pid_ = -1;
  other.status_.reset();
}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    release();
    pid_ = other.pid_;
    status_ = other.status_;
    other.pid_ = -1;
    other.status_.reset();
  }
  return *this;
}

Process::~Process() { release(); }

void Process::release() {
  if (pid_ > 0 && !status_) {
    (void)terminate();
    (void)wait();
  }
  pid_ = -1;
  status_.reset();
}

bool Process::valid() const { return pid_ > 0; }

std::int64_t Process::id() const { return pid_; }

talvo::Result<std::optional<ExitStatus>> Process::try_wait() {
  if (pid_ <= 0) return talvo::fail(NO_CHILD_PROCESS);
  if (status_) return status_;
  int status = 0;
  pid_t got;
  do {
    got = waitpid(pid_, &status, WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return talvo::fail(last_system_error_text());
  if (got == 0) return std::optional<ExitStatus>{};
  status_ = decode_wait_status(status);
  return status_;
}

talvo::Result<void> Process::terminate() {
  if (pid_ <= 0) return talvo::fail(NO_CHILD_PROCESS);
  if (status_) return {};  // reaped: the id may belong to someone else by now
  // The group first: the child may have left it, so the child itself too.
  (void)kill(-pid_, SIGKILL);
  if (kill(pid_, SIGKILL) != 0 && errno != ESRCH) return talvo::fail(last_system_error_text());
  return {};
}

talvo::Result<ExitStatus> Process::wait() {
  if (pid_ <= 0) return talvo::fail(NO_CHILD_PROCESS);
  if (status_) return *status_;
  int status = 0;
  pid_t got;
  do {
    got = waitpid(pid_, &status, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return talvo::fail(last_system_error_text());
  status_ = decode_wait_status(status);
  return *status_;
}

}  // namespace platform
