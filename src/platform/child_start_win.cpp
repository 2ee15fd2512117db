/*
 * Starts Windows child processes suspended and makes the job they can be placed in.
 * create_suspended_child gathers the distinct non-null standard handles, has AttributeList turn
 * them into an inheritance list and passes that to CreateProcessW. The list refers to memory held
 * by the vector and by the AttributeList, so both must stay alive and unchanged until that call
 * returns. The job is made separately, and the two functions do not call each other.
 */
#include "platform/child_start_win.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/system_error.h"

namespace platform {
namespace {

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
    // Set before the update below, so the destructor deletes the list even when that update fails.
    initialized_ = true;
    if (!UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                   handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
      return talvo::fail(last_system_error_text());
    }
    return list();
  }

 private:
  LPPROC_THREAD_ATTRIBUTE_LIST list() {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
  }
  std::unique_ptr<unsigned char[]> storage_;
  bool initialized_ = false;
};

}  // namespace

// The static local runs its initializer once, also when threads race to the first call. A failure
// is kept too: later calls return the same null without trying again.
HANDLE kill_on_close_job() {
  static HANDLE job = [] {
    HANDLE created = CreateJobObjectW(nullptr, nullptr);
    if (created != nullptr) {
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
      limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
      // A job without the kill limit would let children outlive the program, so it is closed and
      // reported as null.
      if (!SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(created);
        created = nullptr;
      }
    }
    return created;  // held until the program ends
  }();
  return job;
}

// The command line is taken by value because CreateProcessW may write into the buffer it is given.
talvo::Result<PROCESS_INFORMATION> create_suspended_child(const std::wstring& program,
                                                          std::wstring command_line,
                                                          const std::wstring& directory,
                                                          const ChildHandles& handles) {
  // One handle may serve as two standard handles; the list names it once.
  std::vector<HANDLE> inherited;
  for (HANDLE handle : {handles.input, handles.output, handles.error}) {
    if (handle != nullptr && std::find(inherited.begin(), inherited.end(), handle) == inherited.end()) {
      inherited.push_back(handle);
    }
  }
  STARTUPINFOEXW startup{};
  // The size is that of the extended structure, which EXTENDED_STARTUPINFO_PRESENT requires for
  // lpAttributeList to be read.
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
  // Without a handle to pass there is nothing to inherit at all.
  BOOL created =
      CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, inherited.empty() ? FALSE : TRUE,
                     CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                     directory.empty() ? nullptr : directory.c_str(), &startup.StartupInfo, &info);
  if (!created) return talvo::fail(last_system_error_text());
  // The process and thread handles in the result are now the caller's to close.
  return info;
}

}  // namespace platform
