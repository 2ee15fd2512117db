// A verified TLS byte stream to host:port for line protocols such as
// Electrum, on libcurl's connect-only mode: the same TLS checks, proxy and time
// limits as the HTTP client (see transport.h), then raw send and receive.
// Every wait ends by the settings' deadline too, when one is set.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "network/transport.h"
#include "platform/result.h"

namespace network {

class TlsStream {
 public:
  using Clock = std::chrono::steady_clock;

  // TCP (through the SOCKS5 proxy when the settings name one, the server
  // named to it by host name), then TLS with certificate and host-name checks.
  // Fails with curl's message; nothing has been sent to the server then.
  static talvo::Result<TlsStream> connect(const std::string& host, std::uint16_t port,
                                          ClientSettings settings);

  talvo::Result<void> write_all(std::string_view data, Clock::time_point deadline);

  // Reads what is available, waiting until `deadline` for at least one byte.
  // Returns 0 when the server closed the connection.
  talvo::Result<std::size_t> read_some(std::span<char> buffer, Clock::time_point deadline);

  std::chrono::milliseconds timeout() const { return timeout_; }

 private:
  TlsStream() = default;
  talvo::Result<void> wait_for(bool readable, Clock::time_point deadline);
  // Fails once the settings' deadline has passed; else brings `deadline` no
  // later than it.
  talvo::Result<void> before(Clock::time_point& deadline) const;

  std::shared_ptr<const Transport> transport_;  // outlives the handle that points into it
  std::unique_ptr<char[]> error_;               // curl's detailed message buffer, stable across moves
  EasyHandle easy_;
  std::chrono::milliseconds timeout_{};
};

}  // namespace network
