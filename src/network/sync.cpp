// Synchronisation and broadcast entry points; see sync.h.
#include "network/sync.h"

#include <iostream>

#include "network/connection_strategy.h"

namespace network {
namespace {

constexpr const char* SOCKS_ADDRESS_MISSING = "Tor SOCKS address is missing";

Attempts<wallet::SyncSummary> attempts_for(chain::Wallet& wallet,
                                           const std::optional<std::string>& socks_address,
                                           const AttemptOptions& options) {
  return {
      [&](const std::string& endpoint) -> talvo::Result<wallet::SyncSummary> {
        if (is_cancelled(options.cancel)) return fail_cancelled();
        return electrum_attempt(wallet, endpoint, socks_address, options);
      },
      [&](const std::string& endpoint) -> talvo::Result<wallet::SyncSummary> {
        if (is_cancelled(options.cancel)) return fail_cancelled();
        return esplora_attempt(wallet, endpoint, socks_address, options);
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
talvo::Result<wallet::SyncSummary> unless_cancelled(talvo::Result<wallet::SyncSummary> result,
                                                     const CancelFlag& cancel) {
  if (!result && is_cancelled(cancel)) return fail_cancelled();
  return result;
}

}  // namespace

talvo::Result<wallet::SyncSummary> sync_direct(chain::Wallet& wallet, const EndpointTables& tables,
                                               const AttemptOptions& options) {
  return run_direct_route(tables, attempts_for(wallet, std::nullopt, options));
}

talvo::Result<wallet::SyncSummary> sync_via_tor(chain::Wallet& wallet,
                                                const std::string& socks_address,
                                                const EndpointTables& tables,
                                                const AttemptOptions& options,
                                                std::ostream& diagnostics) {
  return run_tor_route(tables, attempts_for(wallet, socks_address, options), diagnostics);
}

talvo::Result<wallet::SyncSummary> sync_direct(chain::Wallet& wallet, const CancelFlag& cancel) {
  auto config = backend_config_from_environment(wallet.network());
  if (!config) return std::unexpected(config.error());
  return unless_cancelled(sync_direct(wallet, config->tables, options_from(*config, cancel)), cancel);
}

talvo::Result<wallet::SyncSummary> sync_via_tor(chain::Wallet& wallet, const std::string& socks_address,
                                                const CancelFlag& cancel) {
  auto config = backend_config_from_environment(wallet.network());
  if (!config) return std::unexpected(config.error());
  return unless_cancelled(
      sync_via_tor(wallet, socks_address, config->tables, options_from(*config, cancel), std::cerr), cancel);
}

talvo::Result<wallet::SyncSummary> sync_direct(wallet::LoadedWallet& wallet) {
  return sync_direct(wallet.chain);
}

talvo::Result<wallet::SyncSummary> sync_via_tor(wallet::LoadedWallet& wallet,
                                                const std::string& socks_address) {
  return sync_via_tor(wallet.chain, socks_address);
}

talvo::Result<void> broadcast_transaction(const bitcoin::Transaction& tx, wallet::BackendKind kind,
                                          const std::string& endpoint, bool via_tor,
                                          const std::optional<std::string>& socks_address,
                                          const AttemptOptions& options) {
  if (via_tor && !socks_address) return talvo::fail(SOCKS_ADDRESS_MISSING);
  // Off the Tor route nothing goes through a proxy, whatever address is held.
  const std::optional<std::string> proxy = via_tor ? socks_address : std::nullopt;
  if (kind == wallet::BackendKind::Esplora) return esplora_broadcast(tx, endpoint, proxy, options);
  return electrum_broadcast(tx, endpoint, proxy, options);
}

talvo::Result<void> broadcast_transaction(const bitcoin::Transaction& tx, wallet::BackendKind kind,
                                          const std::string& endpoint, bool via_tor,
                                          const std::optional<std::string>& socks_address) {
  if (via_tor && !socks_address) return talvo::fail(SOCKS_ADDRESS_MISSING);
  // The network is unknown here; the CA variable does not depend on it.
  auto config = backend_config_from_environment(bitcoin::NetworkKind::Bitcoin);
  if (!config) return std::unexpected(config.error());
  return broadcast_transaction(tx, kind, endpoint, via_tor, socks_address, options_from(*config, nullptr));
}

}  // namespace network
