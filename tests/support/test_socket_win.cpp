// Test sockets on Winsock, waits on WSAPoll. A listener claims its port for
// itself (SO_EXCLUSIVEADDRUSE): Windows' SO_REUSEADDR would let a second
// program bind the same port.
#include "test_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>

#include "platform/system_error.h"

namespace talvo::test {
namespace {

// Implements TestSocket on Winsock, with WSAPoll doing the timed waits before accept and recv.
// Creating a socket starts Winsock first, so listen is the entry point that the other calls rely
// on. The SOCKET is kept in socket_ as a signed integer, where -1 means none, and moves leave -1
// behind so that one object closes it. Winsock keeps its error code apart from errno, hence the
// separate text helper for the exceptions thrown here.
std::string socket_error_text() {
  return platform::system_error_text(std::error_code(WSAGetLastError(), std::system_category()));
}

// The static local runs WSAStartup once, even with several threads arriving together, and keeps
// its result. After a failed start, later calls throw as well instead of trying again.
void start_winsock() {
  static const int started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0) throw std::runtime_error("WSAStartup failed");
}

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

SOCKET new_socket() {
  start_winsock();
  // Not inheritable, because a child process started by a test could otherwise keep the port open
  // after this object has closed it.
  SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) throw std::runtime_error("socket: " + socket_error_text());
  return s;
}

// INVALID_SOCKET has all bits set, so it corresponds to the -1 that marks an empty object.
SOCKET as_socket(std::intptr_t value) { return static_cast<SOCKET>(value); }

bool wait_readable(SOCKET s, std::chrono::milliseconds limit) {
  WSAPOLLFD entry{};
  entry.fd = s;
  entry.events = POLLRDNORM;
  int ready = WSAPoll(&entry, 1, static_cast<INT>(limit.count()));
  if (ready == SOCKET_ERROR) throw std::runtime_error("WSAPoll: " + socket_error_text());
  return ready > 0;
}

}  // namespace

TestSocket::TestSocket(TestSocket&& other) noexcept : socket_(other.socket_) { other.socket_ = -1; }

TestSocket& TestSocket::operator=(TestSocket&& other) noexcept {
  if (this != &other) {
    close();
    socket_ = other.socket_;
    other.socket_ = -1;
  }
  return *this;
}

TestSocket::~TestSocket() { close(); }

void TestSocket::close() {
  if (socket_ != -1) ::closesocket(as_socket(socket_));
  socket_ = -1;
}

std::optional<TestSocket> TestSocket::listen(int port) {
  TestSocket listener;
  // Stored in the object at once, so that a failed bind or listen closes it on return.
  listener.socket_ = static_cast<std::intptr_t>(new_socket());
  const SOCKET s = as_socket(listener.socket_);
  BOOL yes = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
  sockaddr_in address = loopback(port);
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s, 16) != 0) {
    return std::nullopt;
  }
  return listener;
}

// After listen(0) this is how the port the system picked becomes known; ntohs turns it back from
// network byte order.
int TestSocket::port() const {
  sockaddr_in address{};
  int length = sizeof address;
  if (::getsockname(as_socket(socket_), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("getsockname: " + socket_error_text());
  }
  return ntohs(address.sin_port);
}

std::optional<TestSocket> TestSocket::accept(std::chrono::milliseconds limit) {
  if (!wait_readable(as_socket(socket_), limit)) return std::nullopt;
  SOCKET peer = ::accept(as_socket(socket_), nullptr, nullptr);
  if (peer == INVALID_SOCKET) return std::nullopt;
  // Sockets from accept do not get the no-inherit flag given to WSASocketW, so it is cleared here;
  // a child holding a copy would keep the connection open after close().
  SetHandleInformation(reinterpret_cast<HANDLE>(peer), HANDLE_FLAG_INHERIT, 0);
  TestSocket connection;
  connection.socket_ = static_cast<std::intptr_t>(peer);
  return connection;
}

std::string TestSocket::receive(std::chrono::milliseconds limit) {
  if (!wait_readable(as_socket(socket_), limit)) return {};
  char buffer[4096];
  int got = ::recv(as_socket(socket_), buffer, sizeof buffer, 0);
  // An orderly close (0) and an error (SOCKET_ERROR, -1) both give an empty string.
  return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

bool TestSocket::send_all(std::string_view data) {
  while (!data.empty()) {
    int sent = ::send(as_socket(socket_), data.data(), static_cast<int>(data.size()), 0);
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::vector<bool> TestSocket::readable(std::span<TestSocket* const> sockets,
                                       std::chrono::milliseconds limit) {
  std::vector<WSAPOLLFD> entries;
  for (const TestSocket* s : sockets) {
    WSAPOLLFD entry{};
    entry.fd = as_socket(s->socket_);
    // Only readability is requested. POLLHUP and POLLERR are result flags that WSAPoll sets by
    // itself.
    entry.events = POLLRDNORM;
    entries.push_back(entry);
  }
  std::vector<bool> ready(sockets.size(), false);
  int count = WSAPoll(entries.data(), static_cast<ULONG>(entries.size()), static_cast<INT>(limit.count()));
  if (count == SOCKET_ERROR) throw std::runtime_error("WSAPoll: " + socket_error_text());
  for (std::size_t i = 0; count > 0 && i < entries.size(); ++i) {
    // A closed or failed connection counts as ready, so that the caller goes on to receive() and
    // learns of the end from its empty result.
    ready[i] = (entries[i].revents & (POLLRDNORM | POLLHUP | POLLERR)) != 0;
  }
  return ready;
}

}  // namespace talvo::test
