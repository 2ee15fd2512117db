// Reading and writing the donation address file.
#include "app/donation_file.h"

#include <fstream>
#include <iterator>
#include <system_error>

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
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return talvo::fail("cannot open " + path.string() + " for writing");
  out.write(address.data(), static_cast<std::streamsize>(address.size()));
  out.close();
  if (!out) return talvo::fail("cannot write " + path.string());
  return {};
}

}  // namespace app
