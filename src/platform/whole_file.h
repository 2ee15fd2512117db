// Writing a small file in one piece: created, or truncated and replaced.
// Not durable (no flush to disk); for files that can be rebuilt at any time.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/result.h"

namespace platform {

talvo::Result<void> write_whole_file(const std::filesystem::path& path, std::string_view content);

}  // namespace platform
