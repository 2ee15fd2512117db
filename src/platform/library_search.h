// Where the program may load libraries from. A library loaded by bare name
// ("dwmapi.dll", as the window toolkit loads several) is otherwise looked for
// in the program's own folder first, where anyone who can drop a file (a
// Downloads folder) would have it run inside the wallet. Called first thing
// at start, before anything loads a library.
#pragma once

namespace platform {

// Windows: libraries loaded at run time come from the system folder only
// (SetDefaultDllDirectories with LOAD_LIBRARY_SEARCH_SYSTEM32), and the
// current folder leaves the search (SetDllDirectoryW with ""). Elsewhere
// nothing to do: the dynamic loader never looks in the program's folder
// unless told to.
void restrict_library_search();

}  // namespace platform
