// TCP connections on Windows (Winsock): a non-blocking connect awaited with
// WSAPoll, then reads and writes each bounded by WSAPoll as well.
#include "platform/tcp.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

#include "platform/system_error.h"

namespace platform {
namespace {

// Winsock codes are Windows error codes, so the system category makes system_error_text take the
// wording from Windows.
std::string socket_error_text(int code) {
  return system_error_text(std::error_code(code, std::system_category()));
}

// The static's initialiser runs once, even with several threads, and its result is kept, so a
// failed start is reported again by each later connect. WSAStartup returns the error code itself;
// WSAGetLastError is not asked.
talvo::Result<void> start_winsock() {
  static const int started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0) return talvo::fail(socket_error_text(started));
  return {};
}

// Turns the false of a timeout into an error, so callers go on only with a ready socket.
talvo::Result<void> wait_for(SOCKET socket, short events, std::chrono::milliseconds limit) {
  auto ready = wait_socket(static_cast<std::intptr_t>(socket), events == POLLIN, limit);
  if (!ready) return std::unexpected(ready.error());
  if (!*ready) return talvo::fail(socket_error_text(WSAETIMEDOUT));
  return {};
}

}  // namespace

// Winsock has to be started already: this function does not do it, while tcp_connect does so
// before it makes a socket.
talvo::Result<bool> wait_socket(std::intptr_t socket, bool readable, std::chrono::milliseconds limit) {
  WSAPOLLFD entry{};
  entry.fd = static_cast<SOCKET>(socket);
  entry.events = readable ? POLLIN : POLLOUT;
  // A negative timeout would make WSAPoll wait without end, so it is cut to 0, one immediate look.
  int ready = WSAPoll(&entry, 1, limit.count() < 0 ? 0 : static_cast<INT>(limit.count()));
  if (ready == SOCKET_ERROR) return talvo::fail(socket_error_text(WSAGetLastError()));
  return ready > 0;
}

talvo::Result<TcpStream> tcp_connect(const Ipv4Endpoint& endpoint, std::chrono::milliseconds limit) {
  auto started = start_winsock();
  if (!started) return std::unexpected(started.error());
  // Child processes do not inherit the handle; a copy in one of them could keep the connection
  // open after this stream closes.
  SOCKET socket = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (socket == INVALID_SOCKET) return talvo::fail(socket_error_text(WSAGetLastError()));
  TcpStream stream;
  // From here the stream's destructor closes the socket on each early return.
  stream.socket_ = static_cast<std::intptr_t>(socket);

  // Has to come before connect, which would otherwise block regardless of the limit.
  u_long non_blocking = 1;
  if (ioctlsocket(socket, FIONBIO, &non_blocking) != 0)
    return talvo::fail(socket_error_text(WSAGetLastError()));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(endpoint.port);
  std::memcpy(&address.sin_addr, endpoint.address, 4);
  if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    int error = WSAGetLastError();
    // Winsock reports a connect still under way as WSAEWOULDBLOCK; any other code is final.
    if (error != WSAEWOULDBLOCK) return talvo::fail(socket_error_text(error));
    // A refused connect shows as POLLERR/POLLHUP, which WSAPoll reports even
    // though only POLLOUT was asked for.
    auto ready = wait_for(socket, POLLOUT, limit);
    if (!ready) return std::unexpected(ready.error());
    // Ready can also mean failed, so SO_ERROR decides: 0 is connected, anything else is the error
    // code.
    int socket_error = 0;
    int length = sizeof socket_error;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&socket_error), &length) != 0) {
      return talvo::fail(socket_error_text(WSAGetLastError()));
    }
    if (socket_error != 0) return talvo::fail(socket_error_text(socket_error));
  }
  return stream;
}

TcpStream::TcpStream(TcpStream&& other) noexcept : socket_(other.socket_) { other.socket_ = -1; }

TcpStream& TcpStream::operator=(TcpStream&& other) noexcept {
  if (this != &other) {
    close();
    socket_ = other.socket_;
    other.socket_ = -1;
  }
  return *this;
}

TcpStream::~TcpStream() { close(); }

void TcpStream::close() {
  // Compared with -1, which is INVALID_SOCKET after the cast, and not by sign, since SOCKET is an
  // unsigned type.
  if (socket_ != -1) closesocket(static_cast<SOCKET>(socket_));
  socket_ = -1;
}

talvo::Result<void> TcpStream::write_all(std::span<const std::byte> data, std::chrono::milliseconds limit) {
  SOCKET socket = static_cast<SOCKET>(socket_);
  while (!data.empty()) {
    auto ready = wait_for(socket, POLLOUT, limit);
    if (!ready) return ready;
    int sent = ::send(socket, reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()), 0);
    if (sent == SOCKET_ERROR) {
      int error = WSAGetLastError();
      // Readiness can be gone by the time send runs; the loop then waits again.
      if (error == WSAEWOULDBLOCK) continue;
      return talvo::fail(socket_error_text(error));
    }
    data = data.subspan(static_cast<std::size_t>(sent));
  }
  return {};
}

talvo::Result<std::size_t> TcpStream::read_some(std::span<std::byte> buffer,
                                                std::chrono::milliseconds limit) {
  SOCKET socket = static_cast<SOCKET>(socket_);
  for (;;) {
    auto ready = wait_for(socket, POLLIN, limit);
    if (!ready) return std::unexpected(ready.error());
    int got = ::recv(socket, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0);
    if (got == SOCKET_ERROR) {
      int error = WSAGetLastError();
      if (error == WSAEWOULDBLOCK) continue;
      return talvo::fail(socket_error_text(error));
    }
    // Zero, the peer's orderly close, is returned as a success.
    return static_cast<std::size_t>(got);
  }
}

}  // namespace platform
