// Process existence through kill with no signal.
#include <signal.h>

#include "process_probe.h"

namespace talvo::test {

bool process_exists(std::int64_t pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0; }

void kill_process(std::int64_t pid) { ::kill(static_cast<pid_t>(pid), SIGKILL); }

}  // namespace talvo::test
