/*
 * Gives an empty optional on each call, so callers must handle it.
 */
#include "platform/system_directory.h"

namespace platform {

std::optional<std::filesystem::path> system_directory() { return std::nullopt; }

}  // namespace platform
