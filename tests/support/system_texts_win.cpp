// Failure texts from Windows error codes, worded by FormatMessage.
#include <winsock2.h>
#include <windows.h>

#include "platform/system_error.h"
#include "system_texts.h"

namespace talvo::test {
namespace {

std::string text_of(DWORD code) {
  return platform::system_error_text(std::error_code(static_cast<int>(code), std::system_category()));
}

}  // namespace

std::string missing_file_text() { return text_of(ERROR_FILE_NOT_FOUND); }
std::string missing_folder_text() { return text_of(ERROR_PATH_NOT_FOUND); }
std::string missing_working_folder_text() { return text_of(ERROR_DIRECTORY); }
std::string file_exists_text() { return text_of(ERROR_FILE_EXISTS); }
std::string not_a_folder_text() { return text_of(ERROR_DIRECTORY); }
std::string connection_refused_text() { return text_of(WSAECONNREFUSED); }
std::string timed_out_text() { return text_of(WSAETIMEDOUT); }
// The C++ library on MinGW reports filesystem failures with errno values.
std::string filesystem_missing_text() {
  return platform::system_error_text(std::make_error_code(std::errc::no_such_file_or_directory));
}

std::string terminated_status_text() { return "exit code: 1"; }

}  // namespace talvo::test
