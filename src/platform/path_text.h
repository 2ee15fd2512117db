// Paths as text: exact UTF-8 where the name is valid Unicode, and a lossy form
// for messages.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The path as UTF-8, or nothing when it is not valid Unicode (bytes that are
// not UTF-8 on POSIX, unpaired surrogates on Windows).
std::optional<std::string> unicode_text(const std::filesystem::path& path);
// The path as UTF-8 for display, anything invalid replaced by U+FFFD.
std::string display_text(const std::filesystem::path& path);

}  // namespace platform
