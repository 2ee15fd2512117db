// The executable's path on Linux, from the kernel's link for this process.
#include "platform/executable_path.h"

#include "platform/system_error.h"

namespace platform {

talvo::Result<std::filesystem::path> executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return talvo::fail(system_error_text(error));
  return path;
}

}  // namespace platform
