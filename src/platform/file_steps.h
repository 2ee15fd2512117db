// The system-specific steps under file_io.h, one per call of the operating
// system, each reporting the system's own error text, used by file_io.cpp;
// and the parts of read_whole_file that its two twins share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/result.h"

namespace platform::file_steps {

// What read_whole_file reads a file into, a piece at a time; wiped when it
// goes, since the file may hold a secret (Tor's control cookie).
struct ReadChunk {
  std::array<std::uint8_t, 4096> bytes{};
  ReadChunk() = default;
  ReadChunk(const ReadChunk&) = delete;
  ReadChunk& operator=(const ReadChunk&) = delete;
  ~ReadChunk();
};

// read_whole_file's refusal of a file longer than `max_size` bytes.
std::string too_large_text(std::size_t max_size);

// Creates `path` as a new file (failing if anything, a link included, is
// there; owner-only access on POSIX), writes `bytes`, flushes them to stable
// storage when `flush` is set and closes it.
talvo::Result<void> write_new_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                   bool flush);

// Gives `from` the name `to` unless `to` exists: true when moved, false when
// `to` was taken (and `from` is left).
talvo::Result<bool> move_without_replacing(const std::filesystem::path& from,
                                           const std::filesystem::path& to);

// Gives `from` the name `to`, replacing a file there.
talvo::Result<void> move_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Makes the names in `folder` durable (POSIX: fsync of the folder; Windows
// writes names through with the move itself). Errors are ignored: the file is
// already in place and cannot be taken back.
void flush_folder(const std::filesystem::path& folder);

// Deletes a file or link, ignoring the outcome.
void remove_quietly(const std::filesystem::path& path);

}  // namespace platform::file_steps
