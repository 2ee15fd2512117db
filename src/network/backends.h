// One attempt against one endpoint, and one broadcast to one endpoint, for
// each kind of backend. An attempt connects, runs the full scan, applies the
// update to the wallet and returns the summary; any failure leaves the wallet
// as it was. Every call makes its own client and drops it before returning.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "bitcoin/transaction.h"
#include "chain/wallet.h"
#include "network/client_settings.h"
#include "network/scan_options.h"
#include "network/transport_stats.h"
#include "platform/result.h"
#include "wallet/sync_summary.h"

namespace network {

// What differs between the program and its tests or benchmark: the extra CA
// (own servers), the time limits, scan parameters, and a place to report the
// traffic. `sequential` sends one request at a time (the benchmark baseline).
struct AttemptOptions {
  std::optional<std::string> ca_file;
  std::chrono::milliseconds timeout{std::chrono::seconds(BACKEND_TIMEOUT_SECS)};
  // The whole attempt, from connecting to the last answer; a broadcast too.
  std::chrono::milliseconds attempt_limit{std::chrono::seconds(ATTEMPT_DEADLINE_SECS)};
  ScanOptions scan;
  bool sequential = false;
  TransportStats* stats = nullptr;  // filled when given
  CancelFlag cancel;                // see ClientSettings::cancel
};

// The settings for one attempt or broadcast starting now: its deadline is
// options.attempt_limit from this call.
ClientSettings client_settings(const std::optional<std::string>& socks_address,
                               const AttemptOptions& options);

talvo::Result<wallet::SyncSummary> electrum_attempt(chain::Wallet& wallet,
                                                    const std::string& endpoint,
                                                    const std::optional<std::string>& socks_address,
                                                    const AttemptOptions& options = {});

talvo::Result<wallet::SyncSummary> esplora_attempt(chain::Wallet& wallet,
                                                   const std::string& endpoint,
                                                   const std::optional<std::string>& socks_address,
                                                   const AttemptOptions& options = {});

talvo::Result<void> electrum_broadcast(const bitcoin::Transaction& tx, const std::string& endpoint,
                                       const std::optional<std::string>& socks_address,
                                       const AttemptOptions& options = {});

talvo::Result<void> esplora_broadcast(const bitcoin::Transaction& tx, const std::string& endpoint,
                                      const std::optional<std::string>& socks_address,
                                      const AttemptOptions& options = {});

}  // namespace network
