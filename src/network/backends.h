// One attempt against one endpoint, and one broadcast to one endpoint, for
// each kind of backend. An attempt connects, runs the full scan and returns
// what the server told: the wallet applies the update itself. Every call makes
// its own client and drops it before returning.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "bitcoin/transaction.h"
#include "chain/canonical_view.h"
#include "chain/update.h"
#include "network/backend_kind.h"
#include "network/client_settings.h"
#include "network/fee_hints.h"
#include "network/scan_options.h"
#include "network/transport_stats.h"
#include "platform/result.h"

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
  TrustStore trust_store;           // see ClientSettings::trust_store
};

// The settings for one attempt or broadcast starting now: its deadline is
// options.attempt_limit from this call.
ClientSettings client_settings(const std::optional<std::string>& socks_address,
                               const AttemptOptions& options);

// What one attempt brought back from its server.
struct BackendAnswer {
  BackendKind kind = BackendKind::Electrum;
  std::string endpoint;
  chain::Update update;
  FeeEstimates fee_estimates{};
  // Applying the update is still part of the attempt: this fails once the
  // attempt's cancel flag is raised or its time limit has passed.
  chain::StopCheck stop;
};

talvo::Result<BackendAnswer> electrum_attempt(const chain::FullScanRequest& request,
                                              const std::string& endpoint,
                                              const std::optional<std::string>& socks_address,
                                              const AttemptOptions& options = {});

talvo::Result<BackendAnswer> esplora_attempt(const chain::FullScanRequest& request,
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
