#include <sys/resource.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "platform/crash_dumps.h"

namespace platform {

void disable_crash_dumps() {
  const rlimit none{0, 0};
  (void)::setrlimit(RLIMIT_CORE, &none);
#ifdef __linux__
  // A core pattern that pipes to a handler (systemd-coredump, apport) ignores
  // RLIMIT_CORE; a non-dumpable process is skipped by it too.
  (void)::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

}  // namespace platform
