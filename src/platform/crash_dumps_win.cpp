#include <windows.h>

#include <cstdio>

#include "platform/crash_dumps.h"

namespace platform {
namespace {

// WerSetFlags of kernel32 (werapi.h), taken at run time: MinGW-w64's werapi.h
// does not compile on its own. The flag's value is the Windows SDK's.
using WerSetFlagsFunction = HRESULT(WINAPI*)(DWORD);
constexpr DWORD FAULT_REPORTING_FLAG_NOHEAP = 1;

// Runs before Windows Error Reporting would look at an unhandled exception:
// the process ends there, so no report and no dump of its memory is made.
// What failed and where goes to standard error first (no memory contents).
LONG WINAPI end_without_report(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD* record = exception != nullptr ? exception->ExceptionRecord : nullptr;
  const UINT code = record != nullptr ? static_cast<UINT>(record->ExceptionCode) : 1u;
  char line[96];
  const int length = std::snprintf(line, sizeof line, "fatal: exception 0x%08x at %p\n", code,
                                   record != nullptr ? record->ExceptionAddress : nullptr);
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  if (length > 0 && error != nullptr && error != INVALID_HANDLE_VALUE) {
    WriteFile(error, line, static_cast<DWORD>(length), &written, nullptr);
  }
  TerminateProcess(GetCurrentProcess(), code);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void disable_crash_dumps() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(end_without_report);
  // Fast-fail reports bypass the filter above; they are made without the heap.
  if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
    auto set_flags =
        reinterpret_cast<WerSetFlagsFunction>(reinterpret_cast<void*>(GetProcAddress(kernel, "WerSetFlags")));
    if (set_flags != nullptr) (void)set_flags(FAULT_REPORTING_FLAG_NOHEAP);
  }
}

}  // namespace platform
