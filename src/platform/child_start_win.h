// Starting a child on Windows with nothing inherited but the handles named,
// inside the job that ends every child with this program; for *_win.cpp files.
#pragma once

#include <windows.h>

#include <string>

#include "platform/result.h"

namespace platform {

// The kill-on-close job object every child joins. The program holds it until
// it ends, so the children (and what they start in turn) die with it, also
// after a crash. Null when it could not be made.
HANDLE kill_on_close_job();

struct ChildHandles {
  HANDLE input = nullptr;  // each may be null: the child gets none
  HANDLE output = nullptr;
  HANDLE error = nullptr;
};

// CreateProcessW of `command_line` (the first word being `program`), started
// suspended with `handles` as its standard handles and the only handles it
// inherits (PROC_THREAD_ATTRIBUTE_HANDLE_LIST): other handles this program
// made inheritable, by itself or in a library, do not leak into the child.
// The handles must be inheritable. The caller puts the child into the job and
// resumes it; `directory` empty means ours.
talvo::Result<PROCESS_INFORMATION> create_suspended_child(const std::wstring& program,
                                                          std::wstring command_line,
                                                          const std::wstring& directory,
                                                          const ChildHandles& handles);

}  // namespace platform
