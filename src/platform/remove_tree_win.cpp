// Folder deletion on Windows. The walk is our own so that symbolic links and
// junctions (reparse points) are removed as entries and never descended into.
#include "platform/remove_tree.h"

#include <windows.h>

#include <string>

#include "platform/system_error.h"

namespace platform {
namespace {

// Empties a real folder by calling itself on each entry, then removes the entry at path. It stops
// at the first failure, and what was deleted before that stays deleted.
talvo::Result<void> remove_entry(const std::wstring& path, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    // Windows refuses to delete an entry that is marked read-only.
    SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (folder && !link) {
    WIN32_FIND_DATAW entry;
    HANDLE find =
        FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return talvo::fail(last_system_error_text());
    do {
      std::wstring name = entry.cFileName;
      // The search also lists the folder itself and its parent; following them would leave the
      // tree or never end.
      if (name == L"." || name == L"..") continue;
      auto removed = remove_entry(path + L"\\" + name, entry.dwFileAttributes);
      if (!removed) {
        FindClose(find);
        return removed;
      }
    } while (FindNextFileW(find, &entry));
    // FindNextFileW returns zero both at the end and on an error, and only the last error tells
    // them apart. It is read before FindClose can change it.
    DWORD error = GetLastError();
    FindClose(find);
    if (error != ERROR_NO_MORE_FILES) {
      return talvo::fail(system_error_text(std::error_code(static_cast<int>(error), std::system_category())));
    }
  }
  // A link to a folder carries the directory attribute too, so RemoveDirectoryW removes the link
  // itself.
  BOOL done = folder ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
  if (!done) return talvo::fail(last_system_error_text());
  return {};
}

}  // namespace

talvo::Result<void> remove_tree(const std::filesystem::path& folder) {
  DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return talvo::fail(last_system_error_text());
  // A link passes even when it is not a directory; a plain file is refused.
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return talvo::fail(system_error_text(std::error_code(ERROR_DIRECTORY, std::system_category())));
  }
  return remove_entry(folder.native(), attributes);
}

}  // namespace platform
