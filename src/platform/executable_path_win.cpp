// The executable's path on Windows, from the module table.
#include "platform/executable_path.h"

#include <windows.h>

#include <string>

#include "platform/system_error.h"

namespace platform {

talvo::Result<std::filesystem::path> executable_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return talvo::fail(last_system_error_text());
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);  // truncated: try a larger buffer
  }
}

}  // namespace platform
