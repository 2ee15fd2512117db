// Plain TCP connections with time limits, for talking to local services on
// loopback (the Tor control and SOCKS listeners).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/result.h"

namespace platform {

struct Ipv4Endpoint {
  std::uint8_t address[4] = {};
  std::uint16_t port = 0;
};

// "127.0.0.1:9250" -> address and port; nothing else is accepted.
talvo::Result<Ipv4Endpoint> parse_ipv4_endpoint(std::string_view text);

class TcpStream {
 public:
  TcpStream() = default;
  TcpStream(TcpStream&& other) noexcept;
  TcpStream& operator=(TcpStream&& other) noexcept;
  TcpStream(const TcpStream&) = delete;
  TcpStream& operator=(const TcpStream&) = delete;
  ~TcpStream();

  // Writes everything, failing if the peer accepts nothing for `limit`.
  talvo::Result<void> write_all(std::span<const std::byte> data, std::chrono::milliseconds limit);
  // Reads what is available, waiting at most `limit` for the first byte.
  // Zero means the peer closed the connection.
  talvo::Result<std::size_t> read_some(std::span<std::byte> buffer, std::chrono::milliseconds limit);
  void close();

 private:
  friend talvo::Result<TcpStream> tcp_connect(const Ipv4Endpoint&, std::chrono::milliseconds);
  std::intptr_t socket_ = -1;
};

// Connects, giving up after `limit` (refused, unreachable and timed out all fail).
talvo::Result<TcpStream> tcp_connect(const Ipv4Endpoint& endpoint, std::chrono::milliseconds limit);
talvo::Result<TcpStream> tcp_connect(std::string_view endpoint, std::chrono::milliseconds limit);

// Waits until a connected socket (a descriptor on POSIX, a SOCKET on Windows;
// also one another library opened, such as libcurl) can be read (`readable`)
// or written, or has failed (the next read or write reports why). False when
// `limit` passes first.
talvo::Result<bool> wait_socket(std::intptr_t socket, bool readable, std::chrono::milliseconds limit);

}  // namespace platform
