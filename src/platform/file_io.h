// Whole-file reads and durable writes for the few small files the program
// keeps (the vault). Error texts are the operating system's, as
// system_error_text words them.
#pragma once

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

// Writes `bytes` to `temporary`, which must not exist yet (created new),
// flushes it to stable storage, closes it and renames it to `target`,
// replacing any file there; on POSIX the folder is then flushed too so the
// rename itself survives a power cut. If any step fails the temporary file is
// deleted (ignoring whether that works) and the failing step's error returned.
talvo::Result<void> write_file_durably(const std::filesystem::path& target,
                                       const std::filesystem::path& temporary,
                                       std::span<const std::uint8_t> bytes);

// The identifier of the running process.
std::uint32_t current_process_id();

}  // namespace platform
