/*
 * Implements the POSIX steps that the write sequences of file_io.h are built from, plus the
 * whole-file read. A durable write runs write_new_file with flushing, then one of the two moves,
 * then flush_folder; that order puts the contents on storage before the final name points at them.
 * FileDescriptor closes its descriptor on every early return. System calls that fail become
 * Results carrying the system's text, except in flush_folder and remove_quietly, which report
 * nothing.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/file_io.h"
#include "platform/file_steps.h"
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
    // Forgotten even when close failed: the number may already be released and reused, and a
    // second close from the destructor could hit another file.
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

}  // namespace

talvo::Result<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path,
                                                         std::size_t max_size) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return talvo::fail(last_system_error_text());
  std::vector<std::uint8_t> data;
  // The chunk wipes its bytes when destroyed, so file contents do not linger on the stack on any
  // way out.
  file_steps::ReadChunk chunk;
  for (;;) {
    ssize_t n = ::read(file.get(), chunk.bytes.data(), chunk.bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return talvo::fail(last_system_error_text());
    }
    if (n == 0) break;
    // Checked before appending, so `data` never exceeds the limit. With a limit of 10, 8 bytes
    // held and 3 read make 11 and are refused; exactly 10 pass.
    if (data.size() + static_cast<std::size_t>(n) > max_size)
      return talvo::fail(file_steps::too_large_text(max_size));
    data.insert(data.end(), chunk.bytes.begin(), chunk.bytes.begin() + n);
  }
  return data;
}

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

namespace file_steps {

talvo::Result<void> write_new_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                   bool flush) {
  // O_EXCL refuses any existing entry, a link included; O_NOFOLLOW says so
  // twice. Mode 0600: the files hold what only their owner may read.
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (file.get() < 0) return talvo::fail(last_system_error_text());
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(file.get(), bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return talvo::fail(last_system_error_text());
    }
    // A write may take only part of the bytes: if 60 of 100 go out, the next round starts at
    // offset 60 with 40 left.
    written += static_cast<std::size_t>(n);
  }
  if (flush && ::fsync(file.get()) != 0) return talvo::fail(last_system_error_text());
  // Closed explicitly because the destructor would drop the error, and the file would then be
  // renamed into place as if complete.
  if (file.close() != 0) return talvo::fail(last_system_error_text());
  return {};
}

talvo::Result<bool> move_without_replacing(const std::filesystem::path& from,
                                           const std::filesystem::path& to) {
#ifdef __linux__
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // A taken name is an answer, not an error: false lets the caller report AlreadyExists.
  if (errno == EEXIST) return false;
  // Kernels or file systems without RENAME_NOREPLACE: link, which never
  // replaces either.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return talvo::fail(last_system_error_text());
#endif
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return false;
    return talvo::fail(last_system_error_text());
  }
  ::unlink(from.c_str());
  return true;
}

talvo::Result<void> move_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return talvo::fail(last_system_error_text());
  return {};
}

void flush_folder(const std::filesystem::path& folder) {
  // A bare file name has an empty parent path, which stands for the current folder.
  FileDescriptor directory(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) ::fsync(directory.get());
}

// The file may never have been created, so a failing unlink is expected here and ignored.
void remove_quietly(const std::filesystem::path& path) { ::unlink(path.c_str()); }

}  // namespace file_steps
}  // namespace platform
