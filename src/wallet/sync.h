// Synchronising a wallet: the network asks the servers on the direct or the Tor
// route for an update (network/sync.h), and the wallet applies the first one
// it can take and sums itself up. A server whose update the wallet refuses, or
// whose apply runs past the attempt's limits, fails like any other attempt and
// the next server is tried; the wallet is then as it was.
#pragma once

#include <ostream>
#include <string>

#include "chain/wallet.h"
#include "network/backends.h"
#include "network/client_settings.h"
#include "network/endpoint_tables.h"
#include "platform/result.h"
#include "wallet/loaded_wallet.h"
#include "wallet/sync_summary.h"

namespace wallet {

talvo::Result<SyncSummary> sync_direct(LoadedWallet& wallet);
talvo::Result<SyncSummary> sync_via_tor(LoadedWallet& wallet, const std::string& socks_address);
// With a cancel flag: once it is raised the running attempt ends within a
// fraction of a second, no further endpoint is tried, and the sync fails with
// network::CANCELLED.
talvo::Result<SyncSummary> sync_direct(chain::Wallet& wallet, const network::CancelFlag& cancel = nullptr);
talvo::Result<SyncSummary> sync_via_tor(chain::Wallet& wallet, const std::string& socks_address,
                                        const network::CancelFlag& cancel = nullptr);

// Applies one attempt's answer within the attempt's limits and returns the
// summary; a failure leaves the wallet as it was.
talvo::Result<SyncSummary> apply_and_summarize(chain::Wallet& wallet, const network::BackendAnswer& answer);

// The same with the servers and attempt options given, for tests; the Tor
// route's diagnostic lines go to `diagnostics`.
talvo::Result<SyncSummary> sync_direct(chain::Wallet& wallet, const network::EndpointTables& tables,
                                       const network::AttemptOptions& options);
talvo::Result<SyncSummary> sync_via_tor(chain::Wallet& wallet, const std::string& socks_address,
                                        const network::EndpointTables& tables,
                                        const network::AttemptOptions& options, std::ostream& diagnostics);

}  // namespace wallet
