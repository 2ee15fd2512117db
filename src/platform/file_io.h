// Whole-file reads and careful writes for the few small files the program
// keeps (the vault, the donation address, the widget dump of the test hook).
// Error texts are the operating system's, as system_error_text words them.
//
// Every write goes to a temporary file beside the target that is created new
// (never opened through a link, readable by its owner only on POSIX) and then
// takes the target's name in one step, so a reader never sees half a file.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/result.h"

namespace platform {

// The whole file; a file longer than `max_size` bytes is refused.
talvo::Result<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path,
                                                         std::size_t max_size);

// Writes `bytes` to a new file under a random temporary name beside `target`
// (random_temporary_path), flushes it to stable storage, closes it and
// renames it to `target`, replacing any file there; on POSIX the folder is
// then flushed too so the rename itself survives a power cut. If any step
// fails the temporary file is deleted (ignoring whether that works) and the
// failing step's error returned.
talvo::Result<void> write_file_durably(const std::filesystem::path& target,
                                       std::span<const std::uint8_t> bytes);

// A name beside `target` that nobody else will pick: the target's name with
// its extension replaced by "tmp-" and 16 random hexadecimal digits
// (talvo.wallet gives talvo.tmp-3f09a1c2d4e5f607).
std::filesystem::path random_temporary_path(const std::filesystem::path& target);

// Temporary files of `target` (its stem followed by ".tmp-") last written
// longer ago than this are left over from an attempt that died; younger ones
// may belong to a writer at work.
inline constexpr std::chrono::seconds STALE_TEMPORARY_AGE{120};

enum class CreateOutcome { Created, AlreadyExists };

// Creates `target` as a new file holding `bytes` and never replaces anything
// there. Stale temporary files of the target are removed first; the bytes go
// to a random temporary name, are flushed to stable storage and then take the
// final name in a step that fails when the name is taken (renameat2 with
// RENAME_NOREPLACE, or link, on POSIX; MoveFileExW without
// MOVEFILE_REPLACE_EXISTING on Windows). AlreadyExists when anything was at
// `target`, before the call or put there meanwhile by another writer; the
// temporary file is gone then and nothing else changed.
talvo::Result<CreateOutcome> create_file_durably(const std::filesystem::path& target,
                                                 std::span<const std::uint8_t> bytes);

// Replaces `target` with a file holding `bytes` through a random temporary
// name and a rename, without flushing. Refused when `target` is a link: the
// file is written only where its name says.
talvo::Result<void> replace_file(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

// Removes the temporary files of `target` (see STALE_TEMPORARY_AGE) last
// written before `now` - `age`, and links at such names whatever their age.
// Errors are ignored: a file that cannot be removed is left.
void remove_stale_temporaries(const std::filesystem::path& target, std::chrono::seconds age);

// The identifier of the running process.
std::uint32_t current_process_id();

}  // namespace platform
