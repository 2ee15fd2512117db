// Parameters shared by the Electrum and Esplora full scans.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace network {

// A keychain's scan ends after this many scripts in a row without history.
inline constexpr std::uint32_t SCAN_STOP_GAP = 20;
// Scripts per group of history requests on Electrum.
inline constexpr std::uint32_t ELECTRUM_BATCH_SIZE = 5;
inline constexpr int ELECTRUM_RETRIES = 0;
inline constexpr std::size_t ESPLORA_PARALLEL_REQUESTS = 5;
inline constexpr int ESPLORA_MAX_RETRIES = 1;

// Scripts one scan may ask about, both keychains together: far more than a
// person's wallet uses, and a bound on the keys a server can make us derive.
inline constexpr std::size_t MAX_SCAN_SCRIPTS = 10000;
// Pages of one script's Esplora transaction list (25 confirmed each): more
// would be an exchange's address, not a personal wallet's.
inline constexpr std::size_t ESPLORA_MAX_PAGES_PER_SCRIPT = 200;

// The wallet's chain blocks whose hashes are checked against the server: the
// newest ones (where a reorganisation shows) and always the genesis block.
inline constexpr std::size_t CHECKED_LOCAL_BLOCKS = 10;

// Unix seconds, injectable so tests see fixed last-seen times.
using UnixClock = std::function<std::uint64_t()>;

inline std::uint64_t system_unix_seconds() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

struct ScanOptions {
  std::uint32_t stop_gap = SCAN_STOP_GAP;
  UnixClock now = system_unix_seconds;
  // Upper bound on the transactions one scan will fetch, so a server cannot
  // make the wallet hold an unbounded history.
  std::size_t max_transactions = 20000;
  std::size_t max_scripts = MAX_SCAN_SCRIPTS;
  std::size_t max_pages_per_script = ESPLORA_MAX_PAGES_PER_SCRIPT;
  // Bytes of server answers held unread at once in one round of requests;
  // past them the attempt fails, so answers in transit cannot fill the
  // memory. A scan takes each answer as it arrives, so no total is capped:
  // a wallet is never refused for the size of its transactions.
  std::size_t max_flight_bytes = 8 * 1024 * 1024;
  // Bytes of fetched transactions that a history named but that pay to and
  // spend from no script of the wallet. They are dropped once judged; past
  // this many the attempt fails, so a lying server cannot make the scan
  // fetch without end, while the wallet's own transactions are never counted.
  std::size_t max_foreign_bytes = 24 * 1024 * 1024;
};

}  // namespace network
