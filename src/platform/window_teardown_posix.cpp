/*
 * POSIX builds let the toolkit unload its input libraries at exit.
 */
#include "platform/window_teardown.h"

namespace platform {

bool unload_window_libraries_at_exit() { return true; }

}  // namespace platform
