// The history window's rows as text, made once whenever the wallet's
// transactions change and then only read by the frames that draw them, so a
// wallet with thousands of transactions costs a frame no more than the rows
// on screen. Texts that depend on the language (direction, "pending") are
// picked when drawn; everything else is composed here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/jobs/open_wallet.h"
#include "chain/history.h"

namespace app {

struct HistoryLine {
  chain::Direction direction = chain::Direction::Received;
  bool pending = false;
  std::string net;            // signed satoshis: "+50000", "-31000"
  std::string fee;            // satoshis, or "—" when an input is unknown
  std::string confirmations;  // empty while pending
  std::string date;           // "2026-12-16 10:05", in the local time zone
  std::string short_txid;     // first and last 8 digits around "…"
  bool can_speed_up = false;  // a pending payment the wallet can replace
};

struct HistoryTable {
  std::vector<HistoryLine> lines;
  // The full transaction ids, row by row; shared with the widget registry.
  std::shared_ptr<const std::vector<std::string>> txids;
};

inline constexpr const char* UNKNOWN_FEE = "—";

// Which rows get a SPEED UP button; none when empty.
using SpeedUpCheck = std::function<bool(const chain::HistoryRow& row)>;

HistoryTable make_history_table(std::span<const chain::HistoryRow> rows,
                                const SpeedUpCheck& can_speed_up = {});

// The rows of `open`'s wallet, made now unless made since its last change.
// Called before the wallet is handed to a worker too, so that the history
// window can show the rows while the wallet is away.
std::shared_ptr<const HistoryTable> history_rows(OpenWallet& open);

// A transaction id's first and last 8 digits around "…".
std::string short_txid(const std::string& txid_hex);

// "2026-12-16 10:05" in the user's time zone; "—" when it cannot be shown.
std::string format_local_date(std::uint64_t unix_seconds);

}  // namespace app
