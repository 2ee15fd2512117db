// Entry points the wallet job and the send dialog call: synchronise a wallet
// on the direct or the Tor route (see connection_strategy.h for the order and
// the messages), and broadcast a signed transaction through the one backend
// that synchronised it. The servers are the built-in tables of the wallet's
// network unless TALVO_WALLET_ENDPOINTS names own ones (endpoint_tables.h).
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "chain/wallet.h"
#include "network/backends.h"
#include "network/endpoint_tables.h"
#include "wallet/loaded_wallet.h"
#include "wallet/sync_summary.h"

namespace network {

talvo::Result<wallet::SyncSummary> sync_direct(wallet::LoadedWallet& wallet);
talvo::Result<wallet::SyncSummary> sync_via_tor(wallet::LoadedWallet& wallet,
                                                const std::string& socks_address);
// With a cancel flag: once it is raised the running attempt ends within a
// fraction of a second, no further endpoint is tried, and the sync fails with
// CANCELLED.
talvo::Result<wallet::SyncSummary> sync_direct(chain::Wallet& wallet, const CancelFlag& cancel = nullptr);
talvo::Result<wallet::SyncSummary> sync_via_tor(chain::Wallet& wallet, const std::string& socks_address,
                                                const CancelFlag& cancel = nullptr);

talvo::Result<void> broadcast_transaction(const bitcoin::Transaction& tx, wallet::BackendKind kind,
                                          const std::string& endpoint, bool via_tor,
                                          const std::optional<std::string>& socks_address);

// The same with the servers and attempt options given, for tests; the Tor
// route's diagnostic lines go to `diagnostics`.
talvo::Result<wallet::SyncSummary> sync_direct(chain::Wallet& wallet, const EndpointTables& tables,
                                               const AttemptOptions& options);
talvo::Result<wallet::SyncSummary> sync_via_tor(chain::Wallet& wallet,
                                                const std::string& socks_address,
                                                const EndpointTables& tables,
                                                const AttemptOptions& options,
                                                std::ostream& diagnostics);
talvo::Result<void> broadcast_transaction(const bitcoin::Transaction& tx, wallet::BackendKind kind,
                                          const std::string& endpoint, bool via_tor,
                                          const std::optional<std::string>& socks_address,
                                          const AttemptOptions& options);

}  // namespace network
