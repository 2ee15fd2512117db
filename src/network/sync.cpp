// Synchronisation and broadcast entry points; see sync.h.
#include "network/sync.h"

#include <iostream>

#include "network/connection_strategy.h"
#include "network/transport.h"

namespace network {
namespace {

// Runs a wallet scan against the configured servers and broadcasts a signed transaction through
// one chosen backend. The sync overloads that take a cancel flag read tables and options from the
// environment, then call the overloads that take them as arguments. Those load the trust store,
// wrap both backends as attempts and give them to the route runner. An attempt succeeds only when
// the server answered and the caller's take function accepted the answer.
constexpr const char* SOCKS_ADDRESS_MISSING = "Tor SOCKS address is missing";

// An answer the caller does not take fails its attempt like a server fault.
talvo::Result<BackendAnswer> taken(talvo::Result<BackendAnswer> answer, const TakeAnswer& take) {
  // A failed attempt goes back untouched, so take sees real answers only.
  if (!answer) return answer;
  if (auto took = take(*answer); !took) return std::unexpected(took.error());
  return answer;
}

// The lambdas hold references to all four arguments, including the optional address, which both
// callers pass as a temporary. The result must therefore be used up within the calling expression;
// kept in a variable, it would dangle.
Attempts<BackendAnswer> attempts_for(const chain::FullScanRequest& request, const TakeAnswer& take,
                                     const std::optional<std::string>& socks_address,
                                     const AttemptOptions& options) {
  return {
      [&](const std::string& endpoint) -> talvo::Result<BackendAnswer> {
        // Checked before each endpoint, so a flag raised between two attempts stops the next one
        // before it connects.
        if (is_cancelled(options.cancel)) return fail_cancelled();
        return taken(electrum_attempt(request, endpoint, socks_address, options), take);
      },
      [&](const std::string& endpoint) -> talvo::Result<BackendAnswer> {
        if (is_cancelled(options.cancel)) return fail_cancelled();
        return taken(esplora_attempt(request, endpoint, socks_address, options), take);
      },
  };
}

AttemptOptions options_from(const BackendConfig& config, const CancelFlag& cancel) {
  AttemptOptions options;
  options.ca_file = config.ca_file;
  options.cancel = cancel;
  return options;
}

// A run stopped by the cancel flag reports that alone, not every endpoint's
// "cancelled".
talvo::Result<BackendAnswer> unless_cancelled(talvo::Result<BackendAnswer> result, const CancelFlag& cancel) {
  // Only failures are replaced: an answer already taken is still returned when the flag goes up
  // afterwards, because the caller has acted on it.
  if (!result && is_cancelled(cancel)) return fail_cancelled();
  return result;
}

// The trusted roots are read once for every attempt of a sync. When they
// cannot be read, each attempt reads them again and reports why it failed.
AttemptOptions with_trust_store(AttemptOptions options) {
  // A store the caller supplied is kept, and then ca_file is not read here.
  if (!options.trust_store) {
    if (auto store = build_trust_store(options.ca_file)) options.trust_store = std::move(*store);
  }
  return options;
}

}  // namespace

talvo::Result<BackendAnswer> sync_direct(const chain::FullScanRequest& request, const TakeAnswer& take,
                                         const EndpointTables& tables, const AttemptOptions& options) {
  // The named copy outlives the run, which the attempts need since they refer to it.
  const AttemptOptions shared = with_trust_store(options);
  // Without an address the attempts use no proxy.
  return run_direct_route(tables, attempts_for(request, take, std::nullopt, shared));
}

talvo::Result<BackendAnswer> sync_via_tor(const chain::FullScanRequest& request, const TakeAnswer& take,
                                          const std::string& socks_address, const EndpointTables& tables,
                                          const AttemptOptions& options, std::ostream& diagnostics) {
  const AttemptOptions shared = with_trust_store(options);
  // Every attempt of this route gets the address, whichever backend it asks.
  return run_tor_route(tables, attempts_for(request, take, socks_address, shared), diagnostics);
}

talvo::Result<BackendAnswer> sync_direct(const chain::FullScanRequest& request, const TakeAnswer& take,
                                         const CancelFlag& cancel) {
  auto config = backend_config_from_environment(request.network);
  // A configuration error ends the sync before any server is contacted.
  if (!config) return std::unexpected(config.error());
  return unless_cancelled(sync_direct(request, take, config->tables, options_from(*config, cancel)), cancel);
}

talvo::Result<BackendAnswer> sync_via_tor(const chain::FullScanRequest& request, const TakeAnswer& take,
                                          const std::string& socks_address, const CancelFlag& cancel) {
  auto config = backend_config_from_environment(request.network);
  if (!config) return std::unexpected(config.error());
  return unless_cancelled(
      sync_via_tor(request, take, socks_address, config->tables, options_from(*config, cancel), std::cerr),
      cancel);
}

talvo::Result<void> broadcast_transaction(const bitcoin::Transaction& tx, BackendKind kind,
                                          const std::string& endpoint, bool via_tor,
                                          const std::optional<std::string>& socks_address,
                                          const AttemptOptions& options) {
  // Failing here keeps a Tor broadcast without an address from going out directly, since an empty
  // optional means no proxy below.
  if (via_tor && !socks_address) return talvo::fail(SOCKS_ADDRESS_MISSING);
  // Off the Tor route nothing goes through a proxy, whatever address is held.
  const std::optional<std::string> proxy = via_tor ? socks_address : std::nullopt;
  // One backend and one endpoint are tried; a failure is returned without moving on to another
  // server.
  if (kind == BackendKind::Esplora) return esplora_broadcast(tx, endpoint, proxy, options);
  return electrum_broadcast(tx, endpoint, proxy, options);
}

talvo::Result<void> broadcast_transaction(const bitcoin::Transaction& tx, BackendKind kind,
                                          const std::string& endpoint, bool via_tor,
                                          const std::optional<std::string>& socks_address) {
  // Tested before the environment is read, so a missing address is reported ahead of any
  // configuration error.
  if (via_tor && !socks_address) return talvo::fail(SOCKS_ADDRESS_MISSING);
  // The network is unknown here; the CA variable does not depend on it.
  auto config = backend_config_from_environment(bitcoin::NetworkKind::Bitcoin);
  if (!config) return std::unexpected(config.error());
  // The null flag means this broadcast cannot be cancelled by the caller.
  return broadcast_transaction(tx, kind, endpoint, via_tor, socks_address, options_from(*config, nullptr));
}

}  // namespace network
