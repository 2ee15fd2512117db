// Canonical paths on POSIX systems, through realpath.
#include "platform/canonical_path.h"

#include <limits.h>
#include <stdlib.h>

#include <memory>

#include "platform/system_error.h"

namespace platform {

talvo::Result<std::filesystem::path> canonical_path(const std::filesystem::path& path) {
  // Given a null buffer, realpath allocates the result with malloc, so free is the matching
  // deleter; a path that does not exist gives null and becomes an error.
  std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
  if (!resolved) return talvo::fail(last_system_error_text());
  return std::filesystem::path(resolved.get());
}

}  // namespace platform
