// Whether a process still exists, for tests that check that a child (a Tor,
// a helper) did not outlive what owned it.
#pragma once

#include <cstdint>

namespace talvo::test {

// POSIX: the id still names a process (a zombie not yet reaped counts).
// Windows: the process with this id has not ended.
bool process_exists(std::int64_t pid);
// Kills the process with this id, if it still runs.
void kill_process(std::int64_t pid);

}  // namespace talvo::test
