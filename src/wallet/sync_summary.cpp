/*
 * Takes the canonical view once and computes both the balance and the transaction count from it,
 * so the figures of one summary describe the same state of the wallet.
 */
#include "wallet/sync_summary.h"

namespace wallet {

SyncSummary summarize_wallet(const chain::Wallet& wallet, network::BackendKind kind,
                             const std::string& endpoint) {
  const chain::CanonicalView& view = wallet.canonical();
  const chain::Balance b = wallet.balance(view);
  return {.kind = kind,
          .endpoint = endpoint,
          .confirmed = b.confirmed,
          .trusted_pending = b.trusted_pending,
          .untrusted_pending = b.untrusted_pending,
          .immature = b.immature,
          .total = b.total(),
          .tx_count = wallet.transactions(view).size()};
}

}  // namespace wallet
