#include "chain/history.h"

#include <algorithm>

#include "chain/balance.h"

namespace chain {

namespace {

Direction direction_of(const WalletTx& wtx) {
  if (wtx.sent == 0) return Direction::Received;
  std::uint64_t outputs_total = 0;
  for (const bitcoin::TxOut& out : wtx.tx->outputs) outputs_total += out.value;
  if (wtx.received == outputs_total) return Direction::ToSelf;
  return wtx.received > wtx.sent ? Direction::Received : Direction::Sent;
}

// Pending first, latest first; then by block, newest first. The txid settles
// ties so the order never depends on the view's.
bool listed_before(const HistoryRow& a, const HistoryRow& b) {
  if (a.is_pending() != b.is_pending()) return a.is_pending();
  if (!a.is_pending() && *a.height != *b.height) return *a.height > *b.height;
  if (a.time != b.time) return a.time > b.time;
  return a.txid > b.txid;
}

}  // namespace

std::vector<HistoryRow> history_rows(std::span<const WalletTx> txs, const TxGraph& graph,
                                     std::uint32_t tip_height) {
  std::vector<HistoryRow> rows;
  rows.reserve(txs.size());
  for (const WalletTx& wtx : txs) {
    HistoryRow row{
        .txid = wtx.txid, .direction = direction_of(wtx), .fee_sats = wtx.fee, .height = std::nullopt};
    // Amounts are bounded by the coin supply (checked when the update came
    // in), far inside a signed 64-bit value.
    row.net_sats = static_cast<std::int64_t>(wtx.received) - static_cast<std::int64_t>(wtx.sent);
    if (const auto& anchor = wtx.position.anchor) {
      row.height = anchor->block.height;
      row.confirmations = confirmations(anchor->block.height, tip_height);
      row.time = anchor->confirmation_time;
    } else {
      // An ancestor the view pulled in with its child may have no time of
      // its own; it counts as seen when the child was.
      row.time = graph.first_seen(wtx.txid).value_or(wtx.position.last_seen.value_or(0));
    }
    rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end(), listed_before);
  return rows;
}

std::vector<HistoryRow> wallet_history(const Wallet& wallet) {
  const std::vector<WalletTx> txs = wallet.transactions();
  return history_rows(txs, wallet.graph(), wallet.tip_height());
}

}  // namespace chain
