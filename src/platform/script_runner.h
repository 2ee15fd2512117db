// Running a script of the system's own kind: a PowerShell script on Windows,
// a POSIX shell script elsewhere.
#pragma once

#include <filesystem>

#include "platform/process.h"
#include "platform/result.h"

namespace platform {

// The process that runs `script`: on Windows, Windows PowerShell named by its
// full path below %SystemRoot%, so that nothing earlier on the search path
// can stand in for it, without the user's profile and whatever the execution
// policy; elsewhere /bin/sh. Fails when %SystemRoot% is not available.
talvo::Result<ProcessOptions> script_process_options(const std::filesystem::path& script);

}  // namespace platform
