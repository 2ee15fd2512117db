// The donation address file: the address alone, UTF-8, trimmed, no line break.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace app {

// Files larger than this are not an address; reading them gives empty.
inline constexpr std::uintmax_t DONATION_FILE_MAX_BYTES = 64 * 1024;

// The trimmed content of the file at `path`; empty when the file is missing,
// unreadable, too large or not UTF-8.
std::string read_donation_address(const std::filesystem::path& path);

// Creates the parent folder with its missing ancestors and replaces the file
// with `address` as its whole content, durably: through a temporary file
// beside it that is flushed and renamed over the old one, so the file holds
// either the old address or the new one, whole.
talvo::Result<void> write_donation_address(const std::filesystem::path& path, std::string_view address);

}  // namespace app
