// Settings every backend connection is made with: the route (a SOCKS5 proxy or
// none), the time limit and an optional extra trusted CA. One value describes a
// client completely, so the direct and the Tor route differ only in `proxy`.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace network {

// Time limit for connecting and for each request or exchange, both routes.
inline constexpr int BACKEND_TIMEOUT_SECS = 20;

struct ClientSettings {
  // "host:port" of a SOCKS5 listener. When set, every connection goes through
  // it and host names are resolved by the proxy; no credentials are sent.
  std::optional<std::string> proxy;
  std::chrono::milliseconds timeout{std::chrono::seconds(BACKEND_TIMEOUT_SECS)};
  // A PEM file of one more trusted certificate authority, added to the
  // system's trusted roots (never replacing them).
  std::optional<std::string> ca_file;
};

}  // namespace network
