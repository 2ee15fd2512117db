/*
 * Composes the text of the history rows and keeps the finished table on the open wallet.
 * history_rows builds it when open.history is empty and otherwise hands out the same shared,
 * read-only table, so a change in the wallet shows only after open.history has been reset.
 */
#include "app/screens/history_table.h"

#include <cstdio>
#include <utility>

#include "bitcoin/transaction.h"
#include "platform/local_time.h"
#include "wallet/replacement.h"

namespace app {

std::string format_local_date(std::uint64_t unix_seconds) {
  const std::optional<platform::LocalTime> t = platform::local_time(unix_seconds);
  if (!t) return UNKNOWN_FEE;
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t->year, t->month, t->day, t->hour, t->minute);
  return text;
}

std::string short_txid(const std::string& txid_hex) {
  // Up to 16 characters the two halves would meet or overlap, so the id stays whole.
  if (txid_hex.size() <= 16) return txid_hex;
  return txid_hex.substr(0, 8) + "…" + txid_hex.substr(txid_hex.size() - 8);
}

HistoryTable make_history_table(std::span<const chain::HistoryRow> rows, const SpeedUpCheck& can_speed_up) {
  HistoryTable table;
  auto txids = std::make_shared<std::vector<std::string>>();
  table.lines.reserve(rows.size());
  txids->reserve(rows.size());
  for (const chain::HistoryRow& row : rows) {
    std::string txid = bitcoin::txid_to_hex(row.txid);
    std::string net = std::to_string(row.net_sats);
    // Negative numbers bring their own minus sign, and zero stays unsigned.
    if (row.net_sats > 0) net.insert(net.begin(), '+');
    // can_speed_up is tested before it is called, since calling an empty std::function throws.
    HistoryLine line{
        .direction = row.direction,
        .pending = row.is_pending(),
        .net = std::move(net),
        .fee = row.fee_sats ? std::to_string(*row.fee_sats) : UNKNOWN_FEE,
        .confirmations = row.is_pending() ? "" : std::to_string(row.confirmations),
        .date = format_local_date(row.time),
        .short_txid = short_txid(txid),
        .can_speed_up = can_speed_up && can_speed_up(row),
    };
    table.lines.push_back(std::move(line));
    // Moved only now, after short_txid has read it; one push per pass keeps txids[i] the id of
    // lines[i].
    txids->push_back(std::move(txid));
  }
  table.txids = std::move(txids);
  return table;
}

std::shared_ptr<const HistoryTable> history_rows(OpenWallet& open) {
  if (!open.history) {
    const chain::Wallet& wallet = open.wallet.chain;
    // A pending payment to someone else that the wallet can replace.
    const auto can_speed_up = [&wallet](const chain::HistoryRow& row) {
      // The cheap tests come first, so replaceable_payment is asked only about pending sent rows.
      return row.is_pending() && row.direction == chain::Direction::Sent &&
             wallet::replaceable_payment(wallet, row.txid).has_value();
    };
    open.history =
        std::make_shared<const HistoryTable>(make_history_table(chain::wallet_history(wallet), can_speed_up));
  }
  return open.history;
}

}  // namespace app
