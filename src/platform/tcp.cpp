// The system-independent part of the TCP helpers: endpoint text.
#include "platform/tcp.h"

#include <charconv>
#include <string>

namespace platform {

// Reads left to right with one moving position: four numbers, each followed by its separator, then
// the port. A failure at any step gives the same message, with the whole text in it.
talvo::Result<Ipv4Endpoint> parse_ipv4_endpoint(std::string_view text) {
  auto invalid = [&] { return talvo::fail("invalid IPv4 endpoint: " + std::string(text)); };
  Ipv4Endpoint endpoint;
  const char* position = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 4; ++i) {
    if (position == end || *position < '0' || *position > '9') return invalid();
    unsigned value = 0;
    auto [next, error] = std::from_chars(position, end, value);
    // At most 255 and three digits: 256 fails by value, 0001 by length, while 010 is read as
    // decimal 10.
    if (error != std::errc() || value > 255 || next - position > 3) return invalid();
    endpoint.address[i] = static_cast<std::uint8_t>(value);
    position = next;
    char separator = i < 3 ? '.' : ':';
    if (position == end || *position != separator) return invalid();
    ++position;
  }
  if (position == end || *position < '0' || *position > '9') return invalid();
  unsigned port = 0;
  auto [next, error] = std::from_chars(position, end, port);
  // The port has to use up the rest of the text, so a trailing space fails; port 0 passes.
  if (error != std::errc() || next != end || port > 65535) return invalid();
  endpoint.port = static_cast<std::uint16_t>(port);
  return endpoint;
}

talvo::Result<TcpStream> tcp_connect(std::string_view endpoint, std::chrono::milliseconds limit) {
  auto parsed = parse_ipv4_endpoint(endpoint);
  if (!parsed) return std::unexpected(parsed.error());
  return tcp_connect(*parsed, limit);
}

}  // namespace platform
