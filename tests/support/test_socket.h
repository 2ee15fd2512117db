// Loopback TCP sockets for tests that play a server (a scripted Tor control
// port, a listener that must stay silent, a port that must be free): listen,
// accept, send and receive, with time limits. Winsock or BSD sockets behind it.
// Failures throw std::runtime_error, which fails the calling test with its text.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talvo::test {

class TestSocket {
 public:
  TestSocket() = default;
  TestSocket(TestSocket&& other) noexcept;
  TestSocket& operator=(TestSocket&& other) noexcept;
  TestSocket(const TestSocket&) = delete;
  TestSocket& operator=(const TestSocket&) = delete;
  ~TestSocket();

  // Listens on 127.0.0.1:port (0: a free port the system picks), reusing an
  // address in TIME_WAIT. Nothing when the port is taken.
  static std::optional<TestSocket> listen(int port);

  bool valid() const { return socket_ != -1; }
  int port() const;  // the local port
  // The next connection, or nothing when none arrives within `limit` or the
  // listener was shut down.
  std::optional<TestSocket> accept(std::chrono::milliseconds limit);
  // Bytes received within `limit`; empty when the peer closed the connection
  // or nothing came in time.
  std::string receive(std::chrono::milliseconds limit);
  // Sends all of it; false when the peer is gone.
  bool send_all(std::string_view data);
  void close();

  // Which of `sockets` can be read (or accepted from) now, waiting at most
  // `limit` for the first.
  static std::vector<bool> readable(std::span<TestSocket* const> sockets, std::chrono::milliseconds limit);

 private:
  std::intptr_t socket_ = -1;
};

// A port on 127.0.0.1 that was free a moment ago.
int free_port();
// Whether something accepts connections on 127.0.0.1:port.
bool port_accepts(int port);
// Whether a listener could take 127.0.0.1:port now. A port whose listener
// is gone but still bound (a full backlog refuses connections) is not free.
bool port_free(int port);

}  // namespace talvo::test
