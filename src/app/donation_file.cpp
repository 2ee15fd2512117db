// Reading and writing the donation address file.
#include "app/donation_file.h"

#include <string>
#include <system_error>

#include "platform/file_io.h"
#include "platform/utf8.h"
#include "platform/white_space.h"

namespace app {

std::string read_donation_address(const std::filesystem::path& path) {
  // Only a file is read: a device or a pipe at the name could stall start-up.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return {};
  auto bytes = platform::read_whole_file(path, DONATION_FILE_MAX_BYTES);
  if (!bytes) return {};
  const std::string content(bytes->begin(), bytes->end());
  if (!platform::is_valid_utf8(content)) return {};
  return std::string(platform::trim_white_space(content));
}

talvo::Result<void> write_donation_address(const std::filesystem::path& path, std::string_view address) {
  std::error_code ec;
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return talvo::fail("cannot create " + path.parent_path().string() + ": " + ec.message());
  }
  // Written whole beside the old file and then renamed over it, like the
  // vault: a failed save leaves the old address, never a part of the new one.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(address.data());
  return platform::write_file_durably(path, {bytes, address.size()});
}

}  // namespace app
