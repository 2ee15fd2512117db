// Application paths derived from the executable's location.
#include "app/app_paths.h"

#include <system_error>

#include "platform/executable_path.h"

namespace app {

namespace {
// Resolves one base folder and builds both file paths from it on each call. The override lives in
// this function-local static, which override_app_base_dir sets and app_base_dir checks first, so a
// change reaches the next path lookup.
std::filesystem::path& base_dir_override() {
  static std::filesystem::path folder;
  return folder;
}
}  // namespace

void override_app_base_dir(std::filesystem::path folder) { base_dir_override() = std::move(folder); }

std::filesystem::path app_base_dir() {
  if (!base_dir_override().empty()) return base_dir_override();
  if (auto exe = platform::executable_path(); exe && exe->has_parent_path()) return exe->parent_path();
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  // The error_code overload does not throw on a failed query; the relative "." then stands in.
  return ec ? std::filesystem::path(".") : cwd;
}

std::filesystem::path vault_path() { return app_base_dir() / "data" / "talvo.wallet"; }

std::filesystem::path donation_address_path() { return app_base_dir() / "data" / "donation_address.txt"; }

bool path_exists(const std::filesystem::path& path) {
  std::error_code ec;
  // symlink_status: an entry of any kind counts, even a dangling link.
  std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
  // A missing entry yields a not_found status, which exists() turns into false.
  return !ec && std::filesystem::exists(status);
}

bool vault_exists() { return path_exists(vault_path()); }

}  // namespace app
