// The parts of the test sockets that need nothing of the system's own.
#include "test_socket.h"

#include <stdexcept>

#include "platform/tcp.h"

namespace talvo::test {

int free_port() {
  auto listener = TestSocket::listen(0);
  if (!listener) throw std::runtime_error("no free loopback port");
  return listener->port();
}

bool port_accepts(int port) {
  platform::Ipv4Endpoint endpoint{{127, 0, 0, 1}, static_cast<std::uint16_t>(port)};
  return platform::tcp_connect(endpoint, std::chrono::seconds(2)).has_value();
}

bool port_free(int port) { return TestSocket::listen(port).has_value(); }

}  // namespace talvo::test
