// The canonical absolute form of a path as the file system reports it: links
// and relative parts resolved.
#pragma once

#include <filesystem>

#include "platform/result.h"

namespace platform {

talvo::Result<std::filesystem::path> canonical_path(const std::filesystem::path& path);

}  // namespace platform
