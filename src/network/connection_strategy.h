// The order in which backends are tried on each route, the diagnostic lines
// of the Tor route and the one message that reports every failure. Generic
// over what an attempt yields, so the policy stands apart from the scans.
//
// Direct route: Esplora entries first, then Electrum; no diagnostic lines.
// Tor route: Electrum entries first, then Esplora, each attempt announced and
// its outcome written to `diagnostics` (standard error in the program).
// The first attempt that succeeds ends the run; nothing waits between attempts.
// Anything an attempt throws is that attempt's failure, with the exception's
// text, and the run goes on with the next endpoint.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "network/endpoint_tables.h"
#include "platform/result.h"

namespace network {

template <class Summary>
using AttemptFunction = std::function<talvo::Result<Summary>(const std::string& endpoint)>;

template <class Summary>
struct Attempts {
  AttemptFunction<Summary> electrum;
  AttemptFunction<Summary> esplora;
};

namespace detail {

inline std::string join_failures(const std::vector<std::string>& failures) {
  std::string joined;
  for (std::size_t i = 0; i < failures.size(); ++i) joined += (i ? " | " : "") + failures[i];
  return joined;
}

// The kind of a route's failure: the one every attempt failed with, so that a
// route the cancel flag stopped everywhere reports a cancellation; io when
// the attempts failed in different ways.
struct FailureKinds {
  std::optional<talvo::ErrorKind> shared;
  bool mixed = false;
  void add(talvo::ErrorKind kind) {
    if (shared && *shared != kind) mixed = true;
    shared = kind;
  }
  talvo::ErrorKind route_kind() const { return shared && !mixed ? *shared : talvo::ErrorKind::io; }
};

template <class Summary>
talvo::Result<Summary> guarded(const AttemptFunction<Summary>& attempt, const std::string& endpoint) {
  try {
    return attempt(endpoint);
  } catch (const std::exception& e) {
    return talvo::fail(e.what());
  } catch (...) {
    return talvo::fail("unknown failure");
  }
}

}  // namespace detail

template <class Summary>
talvo::Result<Summary> run_direct_route(const EndpointTables& tables, const Attempts<Summary>& attempts) {
  std::vector<std::string> failures;
  detail::FailureKinds kinds;
  for (const auto& endpoint : tables.esplora) {
    auto result = detail::guarded(attempts.esplora, endpoint);
    if (result) return result;
    failures.push_back("Esplora " + endpoint + ": " + result.error().message);
    kinds.add(result.error().kind);
  }
  for (const auto& endpoint : tables.electrum) {
    auto result = detail::guarded(attempts.electrum, endpoint);
    if (result) return result;
    failures.push_back("Electrum " + endpoint + ": " + result.error().message);
    kinds.add(result.error().kind);
  }
  return talvo::fail(kinds.route_kind(),
                     "all configured backends failed [" + detail::join_failures(failures) + "]");
}

template <class Summary>
talvo::Result<Summary> run_tor_route(const EndpointTables& tables, const Attempts<Summary>& attempts,
                                     std::ostream& diagnostics) {
  std::vector<std::string> failures;
  detail::FailureKinds kinds;
  const auto try_list = [&](const std::vector<std::string>& list, const std::string& kind,
                            const AttemptFunction<Summary>& attempt) -> std::optional<Summary> {
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string& endpoint = list[i];
      diagnostics << "TOR " << kind << " " << (i + 1) << "/" << list.size() << ": " << endpoint << "\n"
                  << std::flush;
      auto result = detail::guarded(attempt, endpoint);
      if (result) {
        diagnostics << "TOR " << kind << " connected: " << endpoint << "\n" << std::flush;
        return std::move(*result);
      }
      diagnostics << "TOR " << kind << " failed: " << endpoint << " -> " << result.error().message << "\n"
                  << std::flush;
      failures.push_back(kind + " " + endpoint + ": " + result.error().message);
      kinds.add(result.error().kind);
    }
    return std::nullopt;
  };
  if (auto summary = try_list(tables.electrum, "Electrum", attempts.electrum)) return *summary;
  diagnostics << "All configured Electrum endpoints failed through Tor. Trying Esplora-over-Tor...\n"
              << std::flush;
  if (auto summary = try_list(tables.esplora, "Esplora", attempts.esplora)) return *summary;
  return talvo::fail(kinds.route_kind(),
                     "all configured backends failed through Tor [" + detail::join_failures(failures) + "]");
}

}  // namespace network
