// The write sequences of file_io.h, built from the system's steps.
#include <sodium.h>

#include <array>
#include <string>
#include <system_error>

#include "platform/file_io.h"
#include "platform/file_steps.h"
#include "platform/path_text.h"
#include "platform/secure_random.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// "<stem>.tmp-", the start of every temporary name of `target`.
fs::path::string_type temporary_prefix(const fs::path& target) {
  fs::path prefix = target.filename();
  prefix.replace_extension("tmp-");
  return prefix.native();
}

bool exists_without_following(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// `bytes` in a new file under a random temporary name beside `target`,
// flushed when `flush` is set, then renamed over `target`. The rename replaces
// the name itself: a link there is replaced, never written through. A failed
// step leaves no temporary file.
talvo::Result<void> write_beside_and_rename(const fs::path& target, std::span<const std::uint8_t> bytes,
                                            bool flush) {
  const fs::path temporary = random_temporary_path(target);
  auto written = file_steps::write_new_file(temporary, bytes, flush);
  if (written) written = file_steps::move_replacing(temporary, target);
  if (!written) file_steps::remove_quietly(temporary);
  return written;
}

}  // namespace

namespace file_steps {

ReadChunk::~ReadChunk() { sodium_memzero(bytes.data(), bytes.size()); }

std::string too_large_text(std::size_t max_size) {
  return "file is larger than " + std::to_string(max_size) + " bytes";
}

}  // namespace file_steps

fs::path random_temporary_path(const fs::path& target) {
  std::array<std::uint8_t, 8> random{};
  fill_secure_random(random);
  static constexpr char digits[] = "0123456789abcdef";
  std::string suffix = "tmp-";
  for (std::uint8_t byte : random) {
    suffix += digits[byte >> 4];
    suffix += digits[byte & 0x0f];
  }
  fs::path temporary = target;
  temporary.replace_extension(suffix);
  return temporary;
}

talvo::Result<void> write_file_durably(const fs::path& target, std::span<const std::uint8_t> bytes) {
  auto written = write_beside_and_rename(target, bytes, true);
  if (!written) return written;
  file_steps::flush_folder(target.parent_path());
  return {};
}

void remove_stale_temporaries(const fs::path& target, std::chrono::seconds age) {
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const auto prefix = temporary_prefix(target);
  const auto oldest_kept = fs::file_time_type::clock::now() - age;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) return;
    const fs::path& path = entries->path();
    if (!path.filename().native().starts_with(prefix)) continue;
    std::error_code entry_error;
    const auto status = fs::symlink_status(path, entry_error);
    if (entry_error) continue;
    // Temporary files are only ever regular files; a link at such a name is
    // removed (the link, not what it names) whatever its age.
    bool stale = fs::is_symlink(status);
    if (fs::is_regular_file(status)) {
      const auto written = fs::last_write_time(path, entry_error);
      stale = !entry_error && written < oldest_kept;
    }
    if (stale) fs::remove(path, entry_error);
  }
}

talvo::Result<CreateOutcome> create_file_durably(const fs::path& target,
                                                 std::span<const std::uint8_t> bytes) {
  if (exists_without_following(target)) return CreateOutcome::AlreadyExists;
  remove_stale_temporaries(target, STALE_TEMPORARY_AGE);
  const fs::path temporary = random_temporary_path(target);
  auto written = file_steps::write_new_file(temporary, bytes, true);
  if (!written) {
    file_steps::remove_quietly(temporary);
    return std::unexpected(written.error());
  }
  auto moved = file_steps::move_without_replacing(temporary, target);
  if (!moved || !*moved) file_steps::remove_quietly(temporary);
  if (!moved) {
    // Whatever the system said, a name taken meanwhile is what happened.
    if (exists_without_following(target)) return CreateOutcome::AlreadyExists;
    return std::unexpected(moved.error());
  }
  if (!*moved) return CreateOutcome::AlreadyExists;
  file_steps::flush_folder(target.parent_path());
  return CreateOutcome::Created;
}

talvo::Result<void> replace_file(const fs::path& target, std::span<const std::uint8_t> bytes) {
  std::error_code error;
  if (fs::is_symlink(fs::symlink_status(target, error)))
    return talvo::fail(display_text(target) + " is a link; not written through it");
  // A link put there meanwhile is replaced by the rename, never written through.
  return write_beside_and_rename(target, bytes, false);
}

}  // namespace platform
