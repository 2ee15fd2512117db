#include "platform/crash_dumps.h"

#include <gtest/gtest.h>

// POSIX only: core files and the dumpable flag; the Windows side has nothing
// a test can read back.
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace platform {
namespace {

// In a child, so this test program keeps its own settings: after the call no
// core file can be written and (Linux) the process is not dumpable.
TEST(CrashDumps, AreOffAfterTheCall) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit allowed{RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_CORE, &allowed);  // as a shell with "ulimit -c unlimited" would start us
    disable_crash_dumps();
    rlimit after{};
    int failures = 0;
    if (::getrlimit(RLIMIT_CORE, &after) != 0 || after.rlim_cur != 0 || after.rlim_max != 0) failures |= 1;
#ifdef __linux__
    if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) failures |= 2;
#endif
    ::_exit(failures);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "RLIMIT_CORE is not 0";
  EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "the process is still dumpable";
}

}  // namespace
}  // namespace platform

#endif  // _WIN32
