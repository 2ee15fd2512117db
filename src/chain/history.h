// The wallet's transaction history as rows to list: one per canonical
// transaction that pays to or spends from the wallet, with its direction, the
// change it made to the wallet's balance, its fee when every input is known,
// its confirmations and its time. Pending rows come first, latest seen first;
// confirmed ones follow from the newest block down. It only reads what the
// wallet already knows (the canonical view and the graph); it formats nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "bitcoin/bytes.h"
#include "chain/tx_graph.h"
#include "chain/wallet.h"

namespace chain {

enum class Direction {
  Received,  // the wallet spent nothing, or gained more than it spent
  Sent,      // the wallet paid someone else
  ToSelf,    // the wallet paid only itself: it lost just the fee
};

struct HistoryRow {
  bitcoin::Hash256 txid;
  Direction direction = Direction::Received;
  std::int64_t net_sats = 0;              // received minus sent
  std::optional<std::uint64_t> fee_sats;  // when every spent output is known
  std::optional<std::uint32_t> height;    // block height when confirmed
  std::uint32_t confirmations = 0;        // 0 while pending
  std::uint64_t time = 0;                 // block time, or first seen while pending
  bool is_pending() const { return !height.has_value(); }
};

// Rows for `txs` (the wallet's transactions of one canonical view), read
// against a chain tip at `tip_height`; first-seen times come from `graph`.
std::vector<HistoryRow> history_rows(std::span<const WalletTx> txs, const TxGraph& graph,
                                     std::uint32_t tip_height);

// The same for the wallet as it stands.
std::vector<HistoryRow> wallet_history(const Wallet& wallet);

}  // namespace chain
