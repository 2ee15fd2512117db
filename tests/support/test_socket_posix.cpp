// Test sockets on BSD sockets, waits on poll.
#include "test_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "platform/system_error.h"

namespace talvo::test {
namespace {

// Implements TestSocket with blocking sockets that are preceded by a poll where a time limit is
// needed. Each object owns the one descriptor in socket_, with -1 for none, and moving hands it
// over so that it is closed once. A server goes from listen to accept, and the connection it gets
// is another TestSocket for receive and send_all. Errors of poll throw, while a taken port, a
// vanished peer or an expired limit comes back as an empty or false result.
sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

int new_socket() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket: " + platform::last_system_error_text());
  return fd;
}

// A limit of 0 asks once without waiting. A hang-up or error also counts as readable, because poll
// reports these unasked; the recv or accept that follows then finds out which it was.
bool wait_readable(int fd, std::chrono::milliseconds limit) {
  pollfd entry{fd, POLLIN, 0};
  for (;;) {
    int ready = ::poll(&entry, 1, static_cast<int>(limit.count()));
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) throw std::runtime_error("poll: " + platform::last_system_error_text());
  }
}

}  // namespace

TestSocket::TestSocket(TestSocket&& other) noexcept : socket_(other.socket_) { other.socket_ = -1; }

TestSocket& TestSocket::operator=(TestSocket&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed before it is overwritten, or it would leak.
    close();
    socket_ = other.socket_;
    other.socket_ = -1;
  }
  return *this;
}

TestSocket::~TestSocket() { close(); }

void TestSocket::close() {
  if (socket_ != -1) ::close(static_cast<int>(socket_));
  socket_ = -1;
}

std::optional<TestSocket> TestSocket::listen(int port) {
  TestSocket listener;
  // Owned from here on, so the early return below closes the descriptor through the destructor.
  listener.socket_ = new_socket();
  const int fd = static_cast<int>(listener.socket_);
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address = loopback(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
    return std::nullopt;
  }
  return listener;
}

int TestSocket::port() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(static_cast<int>(socket_), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("getsockname: " + platform::last_system_error_text());
  }
  return ntohs(address.sin_port);
}

std::optional<TestSocket> TestSocket::accept(std::chrono::milliseconds limit) {
  if (!wait_readable(static_cast<int>(socket_), limit)) return std::nullopt;
  int peer = ::accept4(static_cast<int>(socket_), nullptr, nullptr, SOCK_CLOEXEC);
  if (peer < 0) return std::nullopt;
  TestSocket connection;
  connection.socket_ = peer;
  return connection;
}

std::string TestSocket::receive(std::chrono::milliseconds limit) {
  if (!wait_readable(static_cast<int>(socket_), limit)) return {};
  char buffer[4096];
  ssize_t got = ::recv(static_cast<int>(socket_), buffer, sizeof buffer, 0);
  // Both 0 (peer closed) and -1 (error) become an empty string. One call yields at most 4096
  // bytes; the rest waits for the next call.
  return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

bool TestSocket::send_all(std::string_view data) {
  while (!data.empty()) {
    // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE and end the whole
    // test program.
    ssize_t sent = ::send(static_cast<int>(socket_), data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    // The system may take only part: of 10 bytes with 4 sent, the next round sends the remaining
    // 6.
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::vector<bool> TestSocket::readable(std::span<TestSocket* const> sockets,
                                       std::chrono::milliseconds limit) {
  std::vector<pollfd> entries;
  for (const TestSocket* s : sockets) entries.push_back({static_cast<int>(s->socket_), POLLIN, 0});
  std::vector<bool> ready(sockets.size(), false);
  int count = ::poll(entries.data(), entries.size(), static_cast<int>(limit.count()));
  // An interrupted wait is no failure: count stays -1, the loop is skipped and no socket is marked
  // ready.
  if (count < 0 && errno != EINTR) throw std::runtime_error("poll: " + platform::last_system_error_text());
  for (std::size_t i = 0; count > 0 && i < entries.size(); ++i) {
    ready[i] = (entries[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  }
  return ready;
}

}  // namespace talvo::test
