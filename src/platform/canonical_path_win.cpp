// Canonical paths on Windows: the final path of an open handle, which follows
// symbolic links and junctions the way the file system itself does.
#include "platform/canonical_path.h"

#include <windows.h>

#include <string>

#include "platform/system_error.h"

namespace platform {

talvo::Result<std::filesystem::path> canonical_path(const std::filesystem::path& path) {
  // FILE_FLAG_BACKUP_SEMANTICS lets the handle name a folder as well.
  HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return talvo::fail(last_system_error_text());
  std::wstring buffer(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                           FILE_NAME_NORMALIZED);
  if (length >= buffer.size()) {
    buffer.resize(length + 1);
    length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                       FILE_NAME_NORMALIZED);
  }
  std::string error = length == 0 ? last_system_error_text() : std::string();
  CloseHandle(handle);
  if (length == 0) return talvo::fail(std::move(error));
  buffer.resize(length);
  return std::filesystem::path(buffer);
}

}  // namespace platform
