// Reading environment variables.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The variable's value whatever its encoding, as a path; nothing when unset.
std::optional<std::filesystem::path> environment_path(const std::string& name);
// The variable's value as UTF-8 text; nothing when unset or not valid Unicode.
std::optional<std::string> environment_text(const std::string& name);

// "<name> is not available": the refusal when a variable the program needs
// is not set.
inline std::string not_available_text(std::string_view name) {
  return std::string(name) + " is not available";
}

}  // namespace platform
