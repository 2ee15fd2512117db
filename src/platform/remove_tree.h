// Deleting a folder with everything below it. Links met inside are removed
// themselves; what they point to is never touched.
#pragma once

#include <filesystem>

#include "platform/result.h"

namespace platform {

// Fails with the system's message, also when a file rather than a folder
// stands at the path. A link standing at the path is removed as a link.
talvo::Result<void> remove_tree(const std::filesystem::path& folder);

}  // namespace platform
