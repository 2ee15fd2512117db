// Paths as text on POSIX systems, where names are bytes.
#include "platform/path_text.h"

#include "platform/utf8.h"

namespace platform {

std::optional<std::string> unicode_text(const std::filesystem::path& path) {
  if (!is_valid_utf8(path.native())) return std::nullopt;
  return path.native();
}

std::string display_text(const std::filesystem::path& path) { return repair_utf8(path.native()); }

}  // namespace platform
