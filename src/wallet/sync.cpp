// Synchronisation of a wallet over the network's routes; see sync.h.
#include "wallet/sync.h"

#include <optional>
#include <utility>

#include "network/sync.h"

namespace wallet {
namespace {

// The route's runs take an answer by applying it here; the summary of the one
// taken is what the sync returns.
template <class Run>
talvo::Result<SyncSummary> run_sync(chain::Wallet& wallet, const Run& run) {
  // Stays empty until an answer has been applied. The lambda below writes it through a reference,
  // so it has to live as long as the run.
  std::optional<SyncSummary> summary;
  const network::TakeAnswer take = [&](const network::BackendAnswer& answer) -> talvo::Result<void> {
    auto applied = apply_and_summarize(wallet, answer);
    // Handing the error back to the route, with the summary still unset, is what lets a refused
    // answer count as a failed attempt and not as the result.
    if (!applied) return std::unexpected(applied.error());
    summary = std::move(*applied);
    return {};
  };
  // The scan request is taken from the wallet before the run starts, so it describes the wallet
  // before an answer is applied.
  if (auto taken = run(wallet.full_scan_request(), take); !taken) return std::unexpected(taken.error());
  // Dereferenced without a check: this relies on a run succeeding only after it has had an answer
  // accepted.
  return std::move(*summary);
}

}  // namespace

talvo::Result<SyncSummary> apply_and_summarize(chain::Wallet& wallet, const network::BackendAnswer& answer) {
  // The update goes in first, so the summary is read from the wallet as it stands afterwards. The
  // attempt's stop condition is passed along, which lets the apply itself be cut short.
  if (auto applied = wallet.apply_update(answer.update, answer.stop); !applied)
    return std::unexpected(applied.error());
  SyncSummary summary = summarize_wallet(wallet, answer.kind, answer.endpoint);
  summary.fee_estimates = answer.fee_estimates;
  return summary;
}

// Binds the route's own arguments in a lambda, so that run_sync sees the same call shape for
// either route. Capturing by reference is enough because run_sync calls the lambda before it
// returns.
talvo::Result<SyncSummary> sync_direct(chain::Wallet& wallet, const network::CancelFlag& cancel) {
  return run_sync(wallet, [&](const chain::FullScanRequest& request, const network::TakeAnswer& take) {
    return network::sync_direct(request, take, cancel);
  });
}

talvo::Result<SyncSummary> sync_via_tor(chain::Wallet& wallet, const std::string& socks_address,
                                        const network::CancelFlag& cancel) {
  return run_sync(wallet, [&](const chain::FullScanRequest& request, const network::TakeAnswer& take) {
    return network::sync_via_tor(request, take, socks_address, cancel);
  });
}

// Gives no cancel flag, so the default null one applies.
talvo::Result<SyncSummary> sync_direct(LoadedWallet& wallet) { return sync_direct(wallet.chain); }

talvo::Result<SyncSummary> sync_via_tor(LoadedWallet& wallet, const std::string& socks_address) {
  return sync_via_tor(wallet.chain, socks_address);
}

talvo::Result<SyncSummary> sync_direct(chain::Wallet& wallet, const network::EndpointTables& tables,
                                       const network::AttemptOptions& options) {
  return run_sync(wallet, [&](const chain::FullScanRequest& request, const network::TakeAnswer& take) {
    return network::sync_direct(request, take, tables, options);
  });
}

talvo::Result<SyncSummary> sync_via_tor(chain::Wallet& wallet, const std::string& socks_address,
                                        const network::EndpointTables& tables,
                                        const network::AttemptOptions& options, std::ostream& diagnostics) {
  return run_sync(wallet, [&](const chain::FullScanRequest& request, const network::TakeAnswer& take) {
    return network::sync_via_tor(request, take, socks_address, tables, options, diagnostics);
  });
}

}  // namespace wallet
