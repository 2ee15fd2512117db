// Folder deletion on POSIX systems; the standard library's remove_all does not
// follow symbolic links there.
#include "platform/remove_tree.h"

#include "platform/system_error.h"

namespace platform {

talvo::Result<void> remove_tree(const std::filesystem::path& folder) {
  std::error_code error;
  auto status = std::filesystem::symlink_status(folder, error);
  if (error) return talvo::fail(system_error_text(error));
  if (status.type() != std::filesystem::file_type::directory &&
      status.type() != std::filesystem::file_type::symlink) {
    return talvo::fail(system_error_text(std::make_error_code(std::errc::not_a_directory)));
  }
  std::filesystem::remove_all(folder, error);
  if (error) return talvo::fail(system_error_text(error));
  return {};
}

}  // namespace platform
