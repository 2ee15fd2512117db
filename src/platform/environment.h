// Reading environment variables.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The variable's value whatever its encoding, as a path; nothing when unset.
std::optional<std::filesystem::path> environment_path(const std::string& name);
// The variable's value as UTF-8 text; nothing when unset or not valid Unicode.
std::optional<std::string> environment_text(const std::string& name);

}  // namespace platform
