// Child processes on Windows.
//
// Every child is put into the kill-on-close job (child_start_win.h). It is
// created suspended and resumed once it is in the job, so nothing it starts can
// escape. It inherits only copies of our standard handles.
#include "platform/process.h"

#include <windows.h>

#include <memory>

#include "platform/child_start_win.h"
#include "platform/system_error.h"
#include "platform/utf16_win.h"
#include "platform/windows_command_line.h"

namespace platform {
namespace {

// An inheritable duplicate of one of our standard handles, or null.
HANDLE inheritable_copy(DWORD which) {
  HANDLE original = GetStdHandle(which);
  // Null means the process has no such stream, INVALID_HANDLE_VALUE that the query failed; neither
  // can be duplicated.
  if (original == nullptr || original == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE copy = nullptr;
  // TRUE makes the copy inheritable while the original keeps its own inherit setting.
  if (!DuplicateHandle(GetCurrentProcess(), original, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

// Inheritable copies of our standard handles (null where there is none), for
// the time a child is being created.
struct StandardHandles {
  HANDLE input = inheritable_copy(STD_INPUT_HANDLE);
  HANDLE output = inheritable_copy(STD_OUTPUT_HANDLE);
  HANDLE error = inheritable_copy(STD_ERROR_HANDLE);
  StandardHandles() = default;
  StandardHandles(const StandardHandles&) = delete;
  StandardHandles& operator=(const StandardHandles&) = delete;
  // Runs on every way out of start_process. A child that was created holds its own inherited
  // handles, so closing these does not cut its streams.
  ~StandardHandles() {
    for (HANDLE copy : {input, output, error}) {
      if (copy != nullptr) CloseHandle(copy);
    }
  }
};

}  // namespace

talvo::Result<Process> start_process(const ProcessOptions& options) {
  // Obtained before anything is created, so a missing job leaves no child to clean up.
  HANDLE job = kill_on_close_job();
  if (job == nullptr) return talvo::fail(last_system_error_text());

  std::wstring program = options.program.native();
  // The program is also the first word of the command line, where a child expects its own name;
  // the arguments follow it.
  std::vector<std::wstring> words{program};
  for (const auto& argument : options.arguments) words.push_back(utf8_to_utf16(argument));
  std::wstring command_line = windows_command_line(words);
  std::wstring directory;
  if (options.working_directory) directory = options.working_directory->native();

  StandardHandles handles;
  auto created = create_suspended_child(program, std::move(command_line), directory,
                                        {handles.input, handles.output, handles.error});
  if (!created) return std::unexpected(created.error());
  PROCESS_INFORMATION info = *created;

  if (!AssignProcessToJobObject(job, info.hProcess)) {
    // The text is taken first because the cleanup calls below can replace the last error.
    std::string error = last_system_error_text();
    // The child is still suspended and has run none of its code. No Process owns it yet, so it is
    // ended and both its handles are closed here.
    TerminateProcess(info.hProcess, 1);
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return talvo::fail(std::move(error));
  }
  ResumeThread(info.hThread);
  // Closing the thread handle does not stop the thread. The process handle stays open and passes
  // to the Process below.
  CloseHandle(info.hThread);

  Process process;
  process.handle_ = info.hProcess;
  process.pid_ = info.dwProcessId;
  return process;
}

Process::Process(Process&& other) noexcept
    : handle_(other.handle_), pid_(other.pid_), status_(other.status_) {
  // The source is emptied so that its destructor does not terminate the child that now belongs
  // here.
  other.handle_ = nullptr;
  other.pid_ = 0;
  other.status_.reset();
}

Process& Process::operator=(Process&& other) noexcept {
  // Without this check, assigning an object to itself would terminate its own child in release().
  if (this != &other) {
    release();
    handle_ = other.handle_;
    pid_ = other.pid_;
    status_ = other.status_;
    other.handle_ = nullptr;
    other.pid_ = 0;
    other.status_.reset();
  }
  return *this;
}

Process::~Process() { release(); }

// Ends and reaps a child whose status is not yet known, then empties the object. The handle is
// closed last because terminate() and wait() both need it.
void Process::release() {
  if (handle_ != nullptr) {
    if (!status_) {
      (void)terminate();
      (void)wait();
    }
    CloseHandle(handle_);
  }
  handle_ = nullptr;
  pid_ = 0;
  status_.reset();
}

// Stays true after the child has ended, until the object is moved from or released.
bool Process::valid() const { return handle_ != nullptr; }

std::int64_t Process::id() const { return pid_; }

talvo::Result<std::optional<ExitStatus>> Process::try_wait() {
  if (handle_ == nullptr) return talvo::fail(NO_CHILD_PROCESS);
  if (status_) return status_;
  // A timeout of zero only polls: WAIT_TIMEOUT means the child is still running.
  DWORD waited = WaitForSingleObject(handle_, 0);
  if (waited == WAIT_TIMEOUT) return std::optional<ExitStatus>{};
  if (waited != WAIT_OBJECT_0) return talvo::fail(last_system_error_text());
  DWORD code = 0;
  // Asked only after the wait has succeeded, since a running process reports STILL_ACTIVE (259),
  // which a finished one could also return as its real code.
  if (!GetExitCodeProcess(handle_, &code)) return talvo::fail(last_system_error_text());
  status_ = ExitStatus{ExitStatus::Kind::Exited, code};
  return status_;
}

// Only requests the end and leaves status_ unset; a later try_wait() or wait() collects the
// status, which is Exited with code 1 if this call ended the child.
talvo::Result<void> Process::terminate() {
  if (handle_ == nullptr) return talvo::fail(NO_CHILD_PROCESS);
  if (status_) return {};
  if (!TerminateProcess(handle_, 1)) {
    // Saved before the wait below, which may change the last error.
    DWORD error = GetLastError();
    // Access is denied once the process has ended; that is not a failure.
    if (error == ERROR_ACCESS_DENIED && WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0) return {};
    return talvo::fail(system_error_text(std::error_code(static_cast<int>(error), std::system_category())));
  }
  return {};
}

// Blocks without a time limit. The status is kept, so later calls return at once.
talvo::Result<ExitStatus> Process::wait() {
  if (handle_ == nullptr) return talvo::fail(NO_CHILD_PROCESS);
  if (status_) return *status_;
  if (WaitForSingleObject(handle_, INFINITE) != WAIT_OBJECT_0) return talvo::fail(last_system_error_text());
  DWORD code = 0;
  if (!GetExitCodeProcess(handle_, &code)) return talvo::fail(last_system_error_text());
  status_ = ExitStatus{ExitStatus::Kind::Exited, code};
  return *status_;
}

}  // namespace platform
