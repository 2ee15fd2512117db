// Child processes on Windows.
//
// Every child is put into one job object that kills its processes when its last
// handle closes. The program holds that handle until it ends, so the children
// (and what they start in turn) die with it, also after a crash. A child is
// created suspended and resumed once it is in the job, so nothing it starts can
// escape.
//
// A child inherits only copies of our standard handles, named in an explicit
// handle list: other handles this program made inheritable (by itself or in a
// library) do not leak into tor or a script.
#include "platform/process.h"

#include <windows.h>

#include <memory>

#include "platform/system_error.h"
#include "platform/utf16_win.h"
#include "platform/windows_command_line.h"

namespace platform {
namespace {

HANDLE kill_on_close_job() {
  static HANDLE job = [] {
    HANDLE created = CreateJobObjectW(nullptr, nullptr);
    if (created != nullptr) {
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
      limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
      if (!SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(created);
        created = nullptr;
      }
    }
    return created;  // held until the program ends
  }();
  return job;
}

// An inheritable duplicate of one of our standard handles, or null.
HANDLE inheritable_copy(DWORD which) {
  HANDLE original = GetStdHandle(which);
  if (original == nullptr || original == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE copy = nullptr;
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
  ~StandardHandles() {
    for (HANDLE copy : {input, output, error}) {
      if (copy != nullptr) CloseHandle(copy);
    }
  }
};

// A process-creation attribute list naming the only handles a child inherits.
// `handles` must outlive the list's use by CreateProcessW.
class AttributeList {
 public:
  AttributeList() = default;
  AttributeList(const AttributeList&) = delete;
  AttributeList& operator=(const AttributeList&) = delete;
  ~AttributeList() {
    if (initialized_) DeleteProcThreadAttributeList(list());
  }

  talvo::Result<LPPROC_THREAD_ATTRIBUTE_LIST> with_handle_list(std::vector<HANDLE>& handles) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);  // asks for the size only
    storage_ = std::make_unique<unsigned char[]>(size);
    if (!InitializeProcThreadAttributeList(list(), 1, 0, &size)) return talvo::fail(last_system_error_text());
    initialized_ = true;
    if (!UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                   handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
      return talvo::fail(last_system_error_text());
    }
    return list();
  }

 private:
  LPPROC_THREAD_ATTRIBUTE_LIST list() { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get()); }
  std::unique_ptr<unsigned char[]> storage_;
  bool initialized_ = false;
};

}  // namespace

talvo::Result<Process> start_process(const ProcessOptions& options) {
  HANDLE job = kill_on_close_job();
  if (job == nullptr) return talvo::fail(last_system_error_text());

  std::wstring program = options.program.native();
  std::vector<std::wstring> words{program};
  for (const auto& argument : options.arguments) words.push_back(utf8_to_utf16(argument));
  std::wstring command_line = windows_command_line(words);
  std::wstring directory;
  if (options.working_directory) directory = options.working_directory->native();

  StandardHandles handles;
  std::vector<HANDLE> inherited;
  for (HANDLE handle : {handles.input, handles.output, handles.error}) {
    if (handle != nullptr) inherited.push_back(handle);
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = handles.input;
  startup.StartupInfo.hStdOutput = handles.output;
  startup.StartupInfo.hStdError = handles.error;
  AttributeList attributes;
  if (!inherited.empty()) {
    auto list = attributes.with_handle_list(inherited);
    if (!list) return std::unexpected(list.error());
    startup.lpAttributeList = *list;
  }

  PROCESS_INFORMATION info{};
  // Without a standard handle to pass there is nothing to inherit at all.
  BOOL created = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr,
                                inherited.empty() ? FALSE : TRUE,
                                CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                directory.empty() ? nullptr : directory.c_str(),
                                &startup.StartupInfo, &info);
  if (!created) return talvo::fail(last_system_error_text());

  if (!AssignProcessToJobObject(job, info.hProcess)) {
    std::string error = last_system_error_text();
    TerminateProcess(info.hProcess, 1);
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return talvo::fail(std::move(error));
  }
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);

  Process process;
  process.handle_ = info.hProcess;
  process.pid_ = info.dwProcessId;
  return process;
}

Process::Process(Process&& other) noexcept
    : handle_(other.handle_), pid_(other.pid_), status_(other.status_) {
  other.handle_ = nullptr;
  other.pid_ = 0;
  other.status_.reset();
}

Process& Process::operator=(Process&& other) noexcept {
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

bool Process::valid() const { return handle_ != nullptr; }

std::int64_t Process::id() const { return pid_; }

talvo::Result<std::optional<ExitStatus>> Process::try_wait() {
  if (handle_ == nullptr) return talvo::fail("no child process");
  if (status_) return status_;
  DWORD waited = WaitForSingleObject(handle_, 0);
  if (waited == WAIT_TIMEOUT) return std::optional<ExitStatus>{};
  if (waited != WAIT_OBJECT_0) return talvo::fail(last_system_error_text());
  DWORD code = 0;
  if (!GetExitCodeProcess(handle_, &code)) return talvo::fail(last_system_error_text());
  status_ = ExitStatus{ExitStatus::Kind::Exited, code};
  return status_;
}

talvo::Result<void> Process::terminate() {
  if (handle_ == nullptr) return talvo::fail("no child process");
  if (status_) return {};
  if (!TerminateProcess(handle_, 1)) {
    DWORD error = GetLastError();
    // Access is denied once the process has ended; that is not a failure.
    if (error == ERROR_ACCESS_DENIED && WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0) return {};
    return talvo::fail(system_error_text(std::error_code(static_cast<int>(error), std::system_category())));
  }
  return {};
}

talvo::Result<ExitStatus> Process::wait() {
  if (handle_ == nullptr) return talvo::fail("no child process");
  if (status_) return *status_;
  if (WaitForSingleObject(handle_, INFINITE) != WAIT_OBJECT_0) return talvo::fail(last_system_error_text());
  DWORD code = 0;
  if (!GetExitCodeProcess(handle_, &code)) return talvo::fail(last_system_error_text());
  status_ = ExitStatus{ExitStatus::Kind::Exited, code};
  return *status_;
}

}  // namespace platform
