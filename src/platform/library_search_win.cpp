/*
 * Changes the DLL search for the whole process, for later loads.
 */
#include <windows.h>

#include "platform/library_search.h"

namespace platform {

void restrict_library_search() {
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  SetDllDirectoryW(L"");
}

}  // namespace platform
