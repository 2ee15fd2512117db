// Settings every backend connection is made with: the route (a SOCKS5 proxy or
// none), the time limit and an optional extra trusted CA. One value describes a
// client completely, so the direct and the Tor route differ only in `proxy`.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

struct x509_store_st;  // OpenSSL's X509_STORE, handed on without its headers

namespace network {

// The trusted roots every connection checks servers against: the system's
// plus the extra CA (build_trust_store, transport.h).
using TrustStore = std::shared_ptr<x509_store_st>;

// Time limit for connecting and for each request or exchange, both routes.
inline constexpr int BACKEND_TIMEOUT_SECS = 20;
// Time limit for a whole attempt (connect, scan, apply): a server answering
// just within the per-request limit, again and again, still fails in the end
// and the next one is tried. A slow Tor scan of a well-used wallet needs a
// minute.
inline constexpr int ATTEMPT_DEADLINE_SECS = 180;
inline constexpr std::string_view DEADLINE_PASSED = "the attempt's time limit has passed";
// The failure of everything stopped by a cancel flag.
inline constexpr std::string_view CANCELLED = "cancelled";

// The failures of a cancelled and of an overrun attempt, with their kinds.
inline std::unexpected<talvo::Error> fail_cancelled() {
  return talvo::fail(talvo::ErrorKind::cancelled, std::string(CANCELLED));
}
inline std::unexpected<talvo::Error> fail_deadline_passed() {
  return talvo::fail(talvo::ErrorKind::timeout, std::string(DEADLINE_PASSED));
}

// Set by the user's CANCEL on another thread; once set, connections, requests
// and waits end within a fraction of a second.
using CancelFlag = std::shared_ptr<const std::atomic<bool>>;

inline bool is_cancelled(const CancelFlag& flag) { return flag && flag->load(); }

// How long a wait runs before it looks at the cancel flag again.
inline constexpr std::chrono::milliseconds CANCEL_CHECK_INTERVAL{100};

struct ClientSettings {
  // "host:port" of a SOCKS5 listener. When set, every connection goes through
  // it and host names are resolved by the proxy; no credentials are sent.
  std::optional<std::string> proxy;
  std::chrono::milliseconds timeout{std::chrono::seconds(BACKEND_TIMEOUT_SECS)};
  // A PEM file of one more trusted certificate authority, added to the
  // system's trusted roots (never replacing them).
  std::optional<std::string> ca_file;
  // When set, no connection, request or read goes on past this moment.
  std::optional<std::chrono::steady_clock::time_point> deadline;
  // When set, everything stops with CANCELLED as soon as it is raised.
  CancelFlag cancel;
  // The roots already read for the whole sync, `ca_file` included; when unset
  // each client reads them itself.
  TrustStore trust_store;
};

}  // namespace network
