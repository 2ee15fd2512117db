// Entry points a wallet sync and the send dialog call: ask the servers on the
// direct or the Tor route (see connection_strategy.h for the order and the
// messages) for a wallet's update, and broadcast a signed transaction through
// the one backend that synchronised it. The servers are the built-in tables of
// the wallet's network unless TALVO_WALLET_ENDPOINTS names own ones
// (endpoint_tables.h).
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "chain/update.h"
#include "network/backend_kind.h"
#include "network/backends.h"
#include "network/endpoint_tables.h"

namespace network {

// What the caller does with a server's answer while its attempt still runs:
// the wallet applies the update. A failure here is that attempt's failure, so
// the next server is tried; the first answer taken ends the run.
using TakeAnswer = std::function<talvo::Result<void>(const BackendAnswer& answer)>;

// With a cancel flag: once it is raised the running attempt ends within a
// fraction of a second, no further endpoint is tried, and the run fails with
// CANCELLED. Returns the answer taken.
talvo::Result<BackendAnswer> sync_direct(const chain::FullScanRequest& request, const TakeAnswer& take,
                                         const CancelFlag& cancel = nullptr);
talvo::Result<BackendAnswer> sync_via_tor(const chain::FullScanRequest& request, const TakeAnswer& take,
                                          const std::string& socks_address,
                                          const CancelFlag& cancel = nullptr);

talvo::Result<void> broadcast_transaction(const bitcoin::Transaction& tx, BackendKind kind,
                                          const std::string& endpoint, bool via_tor,
                                          const std::optional<std::string>& socks_address);

// The same with the servers and attempt options given, for tests; the Tor
// route's diagnostic lines go to `diagnostics`.
talvo::Result<BackendAnswer> sync_direct(const chain::FullScanRequest& request, const TakeAnswer& take,
                                         const EndpointTables& tables, const AttemptOptions& options);
talvo::Result<BackendAnswer> sync_via_tor(const chain::FullScanRequest& request, const TakeAnswer& take,
                                          const std::string& socks_address, const EndpointTables& tables,
                                          const AttemptOptions& options, std::ostream& diagnostics);
talvo::Result<void> broadcast_transaction(const bitcoin::Transaction& tx, BackendKind kind,
                                          const std::string& endpoint, bool via_tor,
                                          const std::optional<std::string>& socks_address,
                                          const AttemptOptions& options);

}  // namespace network
