// Child processes with pipes on Windows: started as the program's own children
// are (platform/child_start_win.h), handing over only the two pipe ends and our
// standard error, in the job that kills them when the test program ends. Anonymous pipes cannot be waited on
// with a time limit, so reads look with PeekNamedPipe and pause briefly while empty.
//
// A program that is not a Windows executable (a Linux program, which Wine
// starts) gets a connected loopback socket as its standard input and output
// instead: Wine's pipes have no Unix file descriptor to hand over.

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "child_process.h"
#include "platform/child_start_win.h"
#include "platform/system_error.h"
#include "platform/utf16_win.h"
#include "platform/windows_command_line.h"

namespace talvo::test {
namespace {

// Runs a helper over two anonymous pipes, or over one socket when its file is not a Windows
// executable; socket_streams_ records which, and writing, reading and closing branch on it. The
// constructor makes the streams, creates the child suspended, puts it in the job and only then
// lets it run. fill() feeds buffer_ for the shared readers and throws once the deadline passes
// with nothing to read. process_ stays 0 when no handle came back, and then wait() reads the
// output to its end instead of waiting on the process.
std::runtime_error system_failure(const std::string& what) {
  return std::runtime_error(what + ": " + platform::last_system_error_text());
}

HANDLE as_handle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

// A pipe whose `child_end` (0 read, 1 write) alone is inheritable.
void make_pipe(HANDLE ends[2], int child_end) {
  // CreatePipe makes both ends inheritable; our end then loses the flag. A child that inherited
  // the write end of its own input would never see that input end.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!CreatePipe(&ends[0], &ends[1], &inheritable, 0)) throw system_failure("CreatePipe");
  SetHandleInformation(ends[1 - child_end], HANDLE_FLAG_INHERIT, 0);
}

// Windows executables start with the "MZ" header.
bool is_windows_program(const std::wstring& path) {
  std::ifstream file(std::filesystem::path(path), std::ios::binary);
  // A file that cannot be opened or is shorter than two bytes leaves the stream failed, so it
  // counts as not a Windows program.
  char magic[2] = {};
  file.read(magic, 2);
  return file && magic[0] == 'M' && magic[1] == 'Z';
}

std::runtime_error socket_failure(const std::string& what) {
  return std::runtime_error(
      what + ": " + platform::system_error_text(std::error_code(WSAGetLastError(), std::system_category())));
}

// Two connected loopback sockets, neither overlapped (a child may use its end as
// a file handle): ends[0] ours, ends[1] the child's, inheritable.
void make_socket_pair(SOCKET ends[2]) {
  // A function-local static runs WSAStartup once per process, and later calls reuse its result.
  static const int started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0) throw std::runtime_error("WSAStartup failed");
  SOCKET listener = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (listener == INVALID_SOCKET) throw socket_failure("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  // Both start invalid so that the cleanup below can tell how far the steps got.
  ends[0] = ends[1] = INVALID_SOCKET;
  // The address has port 0, so bind picks a free port and getsockname writes it back for connect.
  // The backlog lets connect finish before accept is called, so one thread can do both.
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
      listen(listener, 1) == 0) {
    ends[0] = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (ends[0] != INVALID_SOCKET &&
        connect(ends[0], reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      ends[1] = accept(listener, nullptr, nullptr);
    }
  }
  // Taken before closesocket, which may change the last error. It is built on success too, and
  // then dropped.
  std::runtime_error failure = socket_failure("loopback socket pair");
  closesocket(listener);
  if (ends[1] == INVALID_SOCKET) {
    if (ends[0] != INVALID_SOCKET) closesocket(ends[0]);
    throw failure;
  }
  SetHandleInformation(reinterpret_cast<HANDLE>(ends[1]), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
}

}  // namespace

std::string find_on_path(const std::string& name) {
  std::wstring wide = platform::utf8_to_utf16(name);
  // The first pass lets "node" match node.exe; the second looks for the name exactly as given.
  for (const wchar_t* extension : {L".exe", static_cast<const wchar_t*>(nullptr)}) {
    wchar_t found[MAX_PATH];
    // When the buffer is too small, SearchPathW returns the size it needs, so a length of MAX_PATH
    // or more is not a found path.
    DWORD length = SearchPathW(nullptr, wide.c_str(), extension, MAX_PATH, found, nullptr);
    if (length > 0 && length < MAX_PATH) return platform::utf16_to_utf8(std::wstring(found, length));
  }
  throw std::runtime_error("'" + name + "' was not found on PATH");
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  if (argv.empty()) throw std::runtime_error("no program to start");
  HANDLE job = platform::kill_on_close_job();
  if (job == nullptr) throw system_failure("CreateJobObject");

  std::vector<std::wstring> words;
  for (const auto& a : argv) words.push_back(platform::utf8_to_utf16(a));
  std::wstring command_line = platform::windows_command_line(words);

  HANDLE in_pipe[2];
  HANDLE out_pipe[2];
  socket_streams_ = !is_windows_program(words[0]);
  if (socket_streams_) {
    SOCKET ends[2];
    make_socket_pair(ends);
    // One socket serves both directions, so each end appears twice here and must be closed only
    // once.
    in_pipe[0] = out_pipe[1] = reinterpret_cast<HANDLE>(ends[1]);
    in_pipe[1] = out_pipe[0] = reinterpret_cast<HANDLE>(ends[0]);
  } else {
    make_pipe(in_pipe, 0);
    make_pipe(out_pipe, 1);
  }
  // The child gets an inheritable duplicate, which leaves the inherit flag of our own standard
  // error as it was. Without a standard error the copy stays null.
  HANDLE error_copy = nullptr;
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error != nullptr && error != INVALID_HANDLE_VALUE) {
    DuplicateHandle(GetCurrentProcess(), error, GetCurrentProcess(), &error_copy, 0, TRUE,
                    DUPLICATE_SAME_ACCESS);
  }

  auto created =
      platform::create_suspended_child(words[0], command_line, {}, {in_pipe[0], out_pipe[1], error_copy});
  if (error_copy != nullptr) CloseHandle(error_copy);
  stdin_ = reinterpret_cast<std::intptr_t>(in_pipe[1]);
  stdout_ = reinterpret_cast<std::intptr_t>(out_pipe[0]);
  // Our copies of the child's ends must go: while we held the output's write end, the pipe would
  // not report broken after the child ended.
  if (socket_streams_) {
    closesocket(reinterpret_cast<SOCKET>(in_pipe[0]));
  } else {
    CloseHandle(in_pipe[0]);
    CloseHandle(out_pipe[1]);
  }
  if (!created) {
    close_stdin();
    close_stdout();
    throw std::runtime_error("CreateProcessW " + argv[0] + ": " + created.error().message);
  }
  PROCESS_INFORMATION info = *created;
  // pid_ stays -1 and process_ stays 0, which makes kill_now() do nothing and sends wait() to the
  // output instead.
  if (info.hProcess == nullptr) return;  // a host program run by Wine: no handle, see the header

  // The child is still suspended here, so it cannot run, or start processes of its own, outside
  // the job. If the job refuses it, it is ended before its first instruction.
  if (!AssignProcessToJobObject(job, info.hProcess)) {
    std::runtime_error refused = system_failure("AssignProcessToJobObject");
    TerminateProcess(info.hProcess, 1);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    close_stdin();
    close_stdout();
    throw refused;
  }
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  process_ = reinterpret_cast<std::intptr_t>(info.hProcess);
  pid_ = info.dwProcessId;
}

ChildProcess::~ChildProcess() {
  close_stdin();
  try {
    // wait() kills a child that overstays. Without a process handle it reads stdout_ instead, and
    // so must come before close_stdout().
    if (!ended_) wait(std::chrono::milliseconds(3000));
  } catch (const std::exception&) {
    kill_now();
  }
  close_stdout();
  if (process_ != 0) CloseHandle(as_handle(process_));
}

void ChildProcess::kill_now() {
  if (process_ != 0) TerminateProcess(as_handle(process_), 1);
}

void ChildProcess::write_all(std::string_view data) {
  // On a socket this loop empties data, so the pipe loop below has nothing left. Pieces of at most
  // 1 MiB keep the length within int: 2.5 MiB goes as 1, 1 and 0.5 MiB if each send takes its
  // whole piece.
  while (socket_streams_ && !data.empty()) {
    int sent = send(static_cast<SOCKET>(stdin_), data.data(),
                    static_cast<int>(std::min<size_t>(data.size(), 1 << 20)), 0);
    if (sent <= 0) throw socket_failure("write to child");
    data.remove_prefix(static_cast<size_t>(sent));
  }
  while (!data.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size(), 1 << 20));
    if (!WriteFile(as_handle(stdin_), data.data(), chunk, &written, nullptr))
      throw system_failure("write to child");
    data.remove_prefix(written);
  }
}

void ChildProcess::close_stdin() {
  if (stdin_ == -1) return;
  // stdout_ holds the same socket, so only the sending direction ends here; close_stdout() later
  // closes the socket itself.
  if (socket_streams_) {
    shutdown(static_cast<SOCKET>(stdin_), SD_SEND);  // the socket stays open for the output
  } else {
    CloseHandle(as_handle(stdin_));
  }
  stdin_ = -1;
}

void ChildProcess::close_stdout() {
  if (stdout_ == -1) return;
  if (socket_streams_) {
    closesocket(static_cast<SOCKET>(stdout_));
  } else {
    CloseHandle(as_handle(stdout_));
  }
  stdout_ = -1;
}

bool ChildProcess::fill(std::chrono::steady_clock::time_point deadline) {
  char chunk[65536];
  if (socket_streams_) {
    WSAPOLLFD entry{};
    entry.fd = static_cast<SOCKET>(stdout_);
    entry.events = POLLRDNORM;
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A negative timeout would make WSAPoll wait without limit, hence the floor of 0.
    int ready = WSAPoll(&entry, 1, static_cast<INT>(std::max<long long>(left.count(), 0)));
    if (ready == SOCKET_ERROR) throw socket_failure("read from child");
    if (ready == 0) throw std::runtime_error("timed out waiting for the child's output");
    int got = recv(static_cast<SOCKET>(stdout_), chunk, sizeof chunk, 0);
    if (got <= 0) return false;  // closed (or reset) by the child's end
    buffer_.append(chunk, static_cast<size_t>(got));
    return true;
  }
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(as_handle(stdout_), nullptr, 0, nullptr, &available, nullptr)) {
      if (GetLastError() == ERROR_BROKEN_PIPE) return false;  // every writer closed its end
      throw system_failure("read from child");
    }
    // With bytes waiting, the ReadFile below returns what is there, up to the chunk size, without
    // blocking.
    if (available > 0) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      throw std::runtime_error("timed out waiting for the child's output");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  DWORD got = 0;
  if (!ReadFile(as_handle(stdout_), chunk, sizeof chunk, &got, nullptr)) {
    if (GetLastError() == ERROR_BROKEN_PIPE) return false;
    throw system_failure("read from child");
  }
  buffer_.append(chunk, got);
  return true;
}

int ChildProcess::wait(std::chrono::milliseconds timeout) {
  if (ended_) return exit_code_;
  if (process_ == 0) {
    // No handle: the end of its output stands for its end.
    std::string rest = read_to_end(timeout);
    // read_to_end() emptied buffer_; putting the text back lets a caller still read it after
    // wait().
    buffer_ = std::move(rest);
    ended_ = true;
    return exit_code_;
  }
  HANDLE process = as_handle(process_);
  // TerminateProcess only starts the ending, so the second wait is needed before the exit code is
  // final. A child killed here reports 1.
  if (WaitForSingleObject(process, static_cast<DWORD>(timeout.count())) == WAIT_TIMEOUT) {
    kill_now();
    WaitForSingleObject(process, INFINITE);
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) throw system_failure("GetExitCodeProcess");
  exit_code_ = static_cast<int>(code);
  ended_ = true;
  return exit_code_;
}

}  // namespace talvo::test
