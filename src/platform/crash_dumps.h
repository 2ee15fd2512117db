// Keeps the process's memory, with the secrets in it, out of crash dumps.
// Called first thing at start.
#pragma once

namespace platform {

// POSIX: no core file (RLIMIT_CORE 0, soft and hard) and, on Linux, the
// process made non-dumpable (PR_SET_DUMPABLE 0), which also keeps other
// processes of the same user from reading its memory through ptrace or
// /proc. Windows: no crash dialog, a crash ends the process at once before
// Windows Error Reporting collects it, and any report still made (fast-fail)
// leaves the heap out. Best effort: a refusal of the system is ignored.
void disable_crash_dumps();

}  // namespace platform
