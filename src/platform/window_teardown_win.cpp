#include "platform/window_teardown.h"

namespace platform {

// Not on Windows: a worker thread of the system's XInput, which GLFW loaded,
// can still run code of the unloaded library (seen as an access violation at
// exit under Wine). The process ending stops every thread before libraries
// detach.
bool unload_window_libraries_at_exit() { return false; }

}  // namespace platform
