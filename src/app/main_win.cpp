// The entry point on Windows: built for the GUI subsystem, the program is
// entered here instead of main, and opens no console.
#include <windows.h>

#include "app/program.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return run_program(); }
