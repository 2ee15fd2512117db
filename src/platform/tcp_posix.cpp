// TCP connections on POSIX systems: a non-blocking connect awaited with poll,
// then reads and writes each bounded by poll as well.
#include "platform/tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system_error.h"

namespace platform {
namespace {

// A negative limit becomes 0, one look without waiting, because poll takes a negative timeout as
// no limit.
int poll_timeout(std::chrono::milliseconds limit) {
  return limit.count() < 0 ? 0 : static_cast<int>(limit.count());
}

// Waits for `events`; a timeout is an error with the system's ETIMEDOUT text.
talvo::Result<void> wait_for(int socket, short events, std::chrono::milliseconds limit) {
  auto ready = wait_socket(socket, events == POLLIN, limit);
  if (!ready) return std::unexpected(ready.error());
  if (!*ready) return talvo::fail(system_error_text(std::make_error_code(std::errc::timed_out)));
  return {};
}

}  // namespace

// poll reports errors and hang-ups without being asked, so true means that the socket has
// something to tell, not that the next call will succeed.
talvo::Result<bool> wait_socket(std::intptr_t socket, bool readable, std::chrono::milliseconds limit) {
  pollfd entry{static_cast<int>(socket), static_cast<short>(readable ? POLLIN : POLLOUT), 0};
  int ready;
  do {
    ready = poll(&entry, 1, poll_timeout(limit));
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return talvo::fail(last_system_error_text());
  return ready > 0;
}

talvo::Result<TcpStream> tcp_connect(const Ipv4Endpoint& endpoint, std::chrono::milliseconds limit) {
  int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (socket < 0) return talvo::fail(last_system_error_text());
  TcpStream stream;
  // The stream owns the descriptor from here on, so each early return below closes it.
  stream.socket_ = socket;

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(endpoint.port);
  std::memcpy(&address.sin_addr, endpoint.address, 4);
  if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // EINPROGRESS means that the attempt goes on in the background; any other error is final.
    if (errno != EINPROGRESS) return talvo::fail(last_system_error_text());
    auto ready = wait_for(socket, POLLOUT, limit);
    if (!ready) return std::unexpected(ready.error());
    // Being writable only says that the attempt has ended. SO_ERROR holds its outcome: 0 for
    // connected, else an errno value such as ECONNREFUSED.
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
      return talvo::fail(last_system_error_text());
    }
    if (error != 0) return talvo::fail(system_error_text(std::error_code(error, std::system_category())));
  }
  return stream;
}

// The source is left at -1, so its destructor closes nothing and the descriptor keeps a single
// owner.
TcpStream::TcpStream(TcpStream&& other) noexcept : socket_(other.socket_) { other.socket_ = -1; }

TcpStream& TcpStream::operator=(TcpStream&& other) noexcept {
  if (this != &other) {
    // Closes the descriptor held so far, which would leak once overwritten. The check above keeps
    // self-assignment from closing the live one.
    close();
    socket_ = other.socket_;
    other.socket_ = -1;
  }
  return *this;
}

TcpStream::~TcpStream() { close(); }

void TcpStream::close() {
  if (socket_ >= 0) ::close(static_cast<int>(socket_));
  socket_ = -1;
}

talvo::Result<void> TcpStream::write_all(std::span<const std::byte> data, std::chrono::milliseconds limit) {
  int socket = static_cast<int>(socket_);
  while (!data.empty()) {
    auto ready = wait_for(socket, POLLOUT, limit);
    if (!ready) return ready;
    // With MSG_NOSIGNAL a broken connection comes back as EPIPE instead of a SIGPIPE, which by
    // default ends the process.
    ssize_t sent = ::send(socket, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return talvo::fail(last_system_error_text());
    }
    // send may take only a part: of 10 bytes with 4 sent, the other 6 go round again, with a fresh
    // limit.
    data = data.subspan(static_cast<std::size_t>(sent));
  }
  return {};
}

talvo::Result<std::size_t> TcpStream::read_some(std::span<std::byte> buffer,
                                                std::chrono::milliseconds limit) {
  int socket = static_cast<int>(socket_);
  for (;;) {
    auto ready = wait_for(socket, POLLIN, limit);
    if (!ready) return std::unexpected(ready.error());
    ssize_t got = ::recv(socket, buffer.data(), buffer.size(), 0);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return talvo::fail(last_system_error_text());
    }
    return static_cast<std::size_t>(got);
  }
}

}  // namespace platform
