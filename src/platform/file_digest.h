// The SHA-256 digest of a file's contents, read in pieces.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

#include "platform/result.h"

namespace platform {

using FileDigest = std::array<std::uint8_t, 32>;

talvo::Result<FileDigest> file_sha256(const std::filesystem::path& path);

}  // namespace platform
