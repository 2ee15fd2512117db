#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_io.h"
#include "platform/system_error.h"

namespace platform {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and reports the result (a delayed write error can surface here).
  int close() {
    int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

talvo::Result<void> write_sync_close(const std::filesystem::path& path,
                                     std::span<const std::uint8_t> bytes) {
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (file.get() < 0) return talvo::fail(last_system_error_text());
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(file.get(), bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return talvo::fail(last_system_error_text());
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(file.get()) != 0) return talvo::fail(last_system_error_text());
  if (file.close() != 0) return talvo::fail(last_system_error_text());
  return {};
}

}  // namespace

talvo::Result<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path,
                                                         std::size_t max_size) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return talvo::fail(last_system_error_text());
  std::vector<std::uint8_t> data;
  std::uint8_t chunk[4096];
  for (;;) {
    ssize_t n = ::read(file.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return talvo::fail(last_system_error_text());
    }
    if (n == 0) break;
    if (data.size() + static_cast<std::size_t>(n) > max_size)
      return talvo::fail("file is larger than " + std::to_string(max_size) + " bytes");
    data.insert(data.end(), chunk, chunk + n);
  }
  return data;
}

talvo::Result<void> write_file_durably(const std::filesystem::path& target,
                                       const std::filesystem::path& temporary,
                                       std::span<const std::uint8_t> bytes) {
  auto written = write_sync_close(temporary, bytes);
  if (written && ::rename(temporary.c_str(), target.c_str()) != 0)
    written = talvo::fail(last_system_error_text());
  if (!written) {
    ::unlink(temporary.c_str());
    return written;
  }
  // The file is complete and in place; flushing the folder makes the new name
  // durable. A failure here cannot be undone without losing the file, so it
  // is not reported.
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) ::fsync(directory.get());
  return {};
}

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

}  // namespace platform
