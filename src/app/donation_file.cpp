// Reading and writing the donation address file.
#include "app/donation_file.h"

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "platform/file_io.h"
#include "platform/utf8.h"
#include "platform/white_space.h"

namespace app {

std::string read_donation_address(const std::filesystem::path& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > DONATION_FILE_MAX_BYTES) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string content;
  content.resize(static_cast<std::size_t>(size));
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  if (in.gcount() != static_cast<std::streamsize>(content.size())) return {};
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
  std::filesystem::path temporary = path;
  temporary.replace_extension("tmp-" + std::to_string(platform::current_process_id()));
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(address.data());
  return platform::write_file_durably(path, temporary, {bytes, address.size()});
}

}  // namespace app
