// The figures a synchronised wallet shows: which kind of backend answered,
// its endpoint, the balance by kind and the number of the wallet's own
// transactions.
#pragma once

#include <cstdint>
#include <string>

#include "chain/wallet.h"
#include "network/backend_kind.h"
#include "network/fee_hints.h"
#include "wallet/loaded_wallet.h"

namespace wallet {

struct SyncSummary {
  network::BackendKind kind = network::BackendKind::Electrum;
  std::string endpoint;  // empty for a wallet opened offline
  std::uint64_t confirmed = 0;
  std::uint64_t trusted_pending = 0;
  std::uint64_t untrusted_pending = 0;
  std::uint64_t immature = 0;
  std::uint64_t total = 0;
  std::size_t tx_count = 0;
  // What the server expects payments to need; summarize_wallet leaves them
  // empty, a sync fills in what its server told.
  network::FeeEstimates fee_estimates{};
};

// Reads the wallet; cannot fail. The fee estimates stay empty.
SyncSummary summarize_wallet(const chain::Wallet& wallet, network::BackendKind kind,
                             const std::string& endpoint);
inline SyncSummary summarize_wallet(const LoadedWallet& wallet, network::BackendKind kind,
                                    const std::string& endpoint) {
  return summarize_wallet(wallet.chain, kind, endpoint);
}

}  // namespace wallet
