/*
 * Asks Windows for the size, then the path, and returns nothing if either call fails.
 */
#include "platform/system_directory.h"

#include <windows.h>

#include <string>

namespace platform {

std::optional<std::filesystem::path> system_directory() {
  const UINT size = GetSystemDirectoryW(nullptr, 0);  // including the terminator
  if (size == 0) return std::nullopt;
  std::wstring folder(size, L'\0');
  const UINT written = GetSystemDirectoryW(folder.data(), size);
  if (written == 0 || written >= size) return std::nullopt;
  // Drops the terminator's place: a size of 20 leaves 19 characters.
  folder.resize(written);
  return std::filesystem::path(folder);
}

}  // namespace platform
