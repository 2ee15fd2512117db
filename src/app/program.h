// The whole program: the window, its frame loop and the shutdown, returning
// the process's exit code. The system's entry point calls it: main() on
// Linux (main_posix.cpp), WinMain on Windows, where the program is built for
// the GUI subsystem (main_win.cpp).
#pragma once

int run_program();
