// What the platform layer reports for common failures on this system, built
// from the system's own error codes and wording, so that a test expects
// "No such file or directory (os error 2)" on Linux and Windows' own sentence
// and number there.
#pragma once

#include <string>

namespace talvo::test {

// Opening or starting a file that does not exist, in a folder that does.
std::string missing_file_text();
// A path that runs through a folder that does not exist.
std::string missing_folder_text();
// Starting a program in a working folder that does not exist.
std::string missing_working_folder_text();
// Creating a file exclusively where one already is.
std::string file_exists_text();
// A folder was required and the path names a file.
std::string not_a_folder_text();
// A loopback connection nobody accepts.
std::string connection_refused_text();
// A wait on a socket that ran out of time.
std::string timed_out_text();

// The same failures as std::filesystem reports them.
std::string filesystem_missing_text();

// How platform::exit_status_text shows a child ended by Process::terminate:
// "signal: 9" (SIGKILL), or "exit code: 1" (TerminateProcess).
std::string terminated_status_text();

}  // namespace talvo::test
