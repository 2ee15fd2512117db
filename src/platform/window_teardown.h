// What the program may take down at exit on this system.
#pragma once

namespace platform {

// Whether the window toolkit may unload the libraries it loaded for input
// (glfwTerminate) before the program ends.
bool unload_window_libraries_at_exit();

}  // namespace platform
