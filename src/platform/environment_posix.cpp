// Environment variables on POSIX systems: values are bytes.
#include "platform/environment.h"

#include <cstdlib>

#include "platform/path_text.h"

namespace platform {

std::optional<std::filesystem::path> environment_path(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  // A variable set to nothing gives an empty path, not nullopt. The bytes are copied at once
  // because getenv's pointer may not survive a later change to the environment.
  return std::filesystem::path(std::string(value));
}

std::optional<std::string> environment_text(const std::string& name) {
  auto value = environment_path(name);
  if (!value) return std::nullopt;
  return unicode_text(*value);
}

}  // namespace platform
