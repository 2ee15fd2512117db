// Failure texts from errno values.
#include <cerrno>

#include "platform/system_error.h"
#include "system_texts.h"

namespace talvo::test {
namespace {

// Turns fixed errno values into the platform layer's wording, so expected texts follow the
// system's own messages.
std::string text_of(int code) {
  return platform::system_error_text(std::error_code(code, std::system_category()));
}

}  // namespace

std::string missing_file_text() { return text_of(ENOENT); }
// A missing folder on the way gives the same ENOENT as a missing file.
std::string missing_folder_text() { return text_of(ENOENT); }
std::string missing_working_folder_text() { return text_of(ENOENT); }
std::string file_exists_text() { return text_of(EEXIST); }
std::string not_a_folder_text() { return text_of(ENOTDIR); }
std::string connection_refused_text() { return text_of(ECONNREFUSED); }
std::string timed_out_text() { return text_of(ETIMEDOUT); }
// make_error_code yields the generic category, unlike text_of, which uses the system one.
std::string filesystem_missing_text() {
  return platform::system_error_text(std::make_error_code(std::errc::no_such_file_or_directory));
}

std::string terminated_status_text() { return "signal: 9"; }

}  // namespace talvo::test
