// The donation address file, read at start and shown in the support dialog:
// whatever the file holds, the reader gives the whole content trimmed when it
// is small enough and valid UTF-8, and nothing otherwise.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/donation_file.h"
#include "fuzz_check.h"
#include "platform/utf8.h"
#include "platform/white_space.h"

namespace {

struct Folder {
  Folder() {
    char pattern[] = "/tmp/talvo-fuzz-donation-XXXXXX";
    FUZZ_CHECK(::mkdtemp(pattern) != nullptr);
    path = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Folder folder;
  const auto file = folder.path / "donation_address.txt";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    FUZZ_CHECK(out.good());
  }
  const std::string address = app::read_donation_address(file);
  FUZZ_CHECK(platform::is_valid_utf8(address));
  FUZZ_CHECK(platform::trim_white_space(address) == address);
  const std::string_view content = fuzz::as_text(data, size);
  if (size <= app::DONATION_FILE_MAX_BYTES && platform::is_valid_utf8(content))
    FUZZ_CHECK(address == platform::trim_white_space(content));
  else
    FUZZ_CHECK(address.empty());
  return 0;
}
