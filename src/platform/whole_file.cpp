// Whole-file writes through the C library, in binary mode so that no line
// feed is translated on Windows.
#include "platform/whole_file.h"

#include <cstdio>
#include <string>

#include "platform/system_error.h"

namespace platform {

talvo::Result<void> write_whole_file(const std::filesystem::path& path, std::string_view content) {
#ifdef _WIN32
  std::FILE* file = _wfopen(path.c_str(), L"wb");
#else
  std::FILE* file = std::fopen(path.c_str(), "wb");
#endif
  if (file == nullptr) return talvo::fail(last_system_error_text());
  bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
  std::string error = written ? std::string() : last_system_error_text();
  if (std::fclose(file) != 0 && written) {
    written = false;
    error = last_system_error_text();
  }
  if (!written) return talvo::fail(std::move(error));
  return {};
}

}  // namespace platform
