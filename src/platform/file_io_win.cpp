/*
 * Reads whole files, creates new ones, and moves or deletes files through Win32 calls. The reading
 * and writing functions keep their open file in a Handle, so an early return still closes it.
 * Where a failed call is reported, its text comes from the calling thread's last error. The
 * functions in file_steps each do one step and leave the sequence to their caller.
 */
#include <windows.h>

#include <algorithm>

#include "platform/file_io.h"
#include "platform/file_steps.h"
#include "platform/system_error.h"

namespace platform {
namespace {

// Must run before any other system call, which could replace the last error. In a return statement
// it runs before the Handle's destructor calls CloseHandle.
std::string windows_error_text() {
  return system_error_text(std::error_code(static_cast<int>(GetLastError()), std::system_category()));
}

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool close() {
    BOOL ok = CloseHandle(h_);
    // Cleared even when closing failed, so the destructor does not close the same handle twice.
    h_ = INVALID_HANDLE_VALUE;
    return ok != 0;
  }

 private:
  HANDLE h_;
};

}  // namespace

talvo::Result<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path,
                                                         std::size_t max_size) {
  // Sharing is for reading only, so the open fails while another process holds the file open for
  // writing.
  Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return talvo::fail(windows_error_text());
  std::vector<std::uint8_t> data;
  file_steps::ReadChunk chunk;
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.get(), chunk.bytes.data(), static_cast<DWORD>(chunk.bytes.size()), &n, nullptr))
      return talvo::fail(windows_error_text());
    // A successful read of zero bytes is the end of the file; an empty file gives an empty vector.
    if (n == 0) break;
    // Checked before appending, so data never exceeds max_size. With a limit of 5000, reads of
    // 4096 and 904 bytes pass, and one more byte is refused.
    if (data.size() + n > max_size) return talvo::fail(file_steps::too_large_text(max_size));
    data.insert(data.end(), chunk.bytes.begin(), chunk.bytes.begin() + n);
  }
  return data;
}

std::uint32_t current_process_id() { return GetCurrentProcessId(); }

namespace file_steps {

talvo::Result<void> write_new_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                   bool flush) {
  // CREATE_NEW fails on any existing entry, a link included. Access follows
  // the folder's inherited permissions (the user's own folders).
  Handle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return talvo::fail(windows_error_text());
  std::size_t written = 0;
  while (written < bytes.size()) {
    // WriteFile takes a 32-bit length, so large buffers go in pieces of at most 1 GiB: 2.5 GiB is
    // written as 1, 1 and 0.5.
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
    DWORD n = 0;
    if (!WriteFile(file.get(), bytes.data() + written, chunk, &n, nullptr))
      return talvo::fail(windows_error_text());
    written += n;
  }
  if (flush && !FlushFileBuffers(file.get())) return talvo::fail(windows_error_text());
  // Closed by hand because the destructor would drop a close error.
  if (!file.close()) return talvo::fail(windows_error_text());
  return {};
}

talvo::Result<bool> move_without_replacing(const std::filesystem::path& from,
                                           const std::filesystem::path& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  const DWORD error = GetLastError();
  // Only a taken name is an ordinary false; other errors are failures.
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
  return talvo::fail(windows_error_text());
}

talvo::Result<void> move_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return talvo::fail(windows_error_text());
  return {};
}

void flush_folder(const std::filesystem::path&) {}

void remove_quietly(const std::filesystem::path& path) { DeleteFileW(path.c_str()); }

}  // namespace file_steps
}  // namespace platform
