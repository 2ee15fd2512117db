#include <windows.h>

#include <algorithm>

#include "platform/file_io.h"
#include "platform/system_error.h"

namespace platform {
namespace {

std::string windows_error_text() {
  return system_error_text(std::error_code(static_cast<int>(GetLastError()),
                                           std::system_category()));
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
    h_ = INVALID_HANDLE_VALUE;
    return ok != 0;
  }

 private:
  HANDLE h_;
};

talvo::Result<void> write_flush_close(const std::filesystem::path& path,
                                      std::span<const std::uint8_t> bytes) {
  Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return talvo::fail(windows_error_text());
  std::size_t written = 0;
  while (written < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
    DWORD n = 0;
    if (!WriteFile(file.get(), bytes.data() + written, chunk, &n, nullptr))
      return talvo::fail(windows_error_text());
    written += n;
  }
  if (!FlushFileBuffers(file.get())) return talvo::fail(windows_error_text());
  if (!file.close()) return talvo::fail(windows_error_text());
  return {};
}

}  // namespace

talvo::Result<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path,
                                                         std::size_t max_size) {
  Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return talvo::fail(windows_error_text());
  std::vector<std::uint8_t> data;
  std::uint8_t chunk[4096];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.get(), chunk, sizeof chunk, &n, nullptr))
      return talvo::fail(windows_error_text());
    if (n == 0) break;
    if (data.size() + n > max_size)
      return talvo::fail("file is larger than " + std::to_string(max_size) + " bytes");
    data.insert(data.end(), chunk, chunk + n);
  }
  return data;
}

talvo::Result<void> write_file_durably(const std::filesystem::path& target,
                                       const std::filesystem::path& temporary,
                                       std::span<const std::uint8_t> bytes) {
  auto written = write_flush_close(temporary, bytes);
  if (written && !MoveFileExW(temporary.c_str(), target.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    written = talvo::fail(windows_error_text());
  if (!written) DeleteFileW(temporary.c_str());
  return written;
}

std::uint32_t current_process_id() { return GetCurrentProcessId(); }

}  // namespace platform
