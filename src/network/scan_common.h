// Small pieces both full scans share: the script hash servers index scripts
// by, the local blocks checked against the server, and assembling the chain
// part of an update from the blocks a server reported.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bitcoin/bytes.h"
#include "bitcoin/transaction.h"
#include "chain/checkpoint.h"
#include "chain/types.h"
#include "network/scan_options.h"
#include "platform/result.h"

namespace network {

// SHA-256 of the output script, byte-reversed, as hex.
std::string script_hash_hex(bitcoin::ByteView script);

// Heights of the local chain to compare with the server: the newest
// CHECKED_LOCAL_BLOCKS blocks and the genesis block, rising.
std::vector<std::uint32_t> local_heights_to_check(const chain::CheckPoint& tip);

// Collects the server's block hashes by height; two different hashes for one
// height mean the server contradicted itself.
class ServerBlocks {
 public:
  talvo::Result<void> add(std::uint32_t height, const bitcoin::Hash256& hash);
  // The chain part of the update: every block collected, rising.
  talvo::Result<chain::CheckPoint> to_checkpoint() const;
  bool empty() const { return blocks_.empty(); }

 private:
  std::map<std::uint32_t, bitcoin::Hash256> blocks_;
};

// The script index window of one keychain during a scan: scripts are asked
// for in whole groups until `stop_gap` scripts after the last used one (or
// from index 0) have been looked at. A window whose history reaches into the
// later half of its last extension is followed by a larger one (twice that
// extension), so a deep wallet needs a number of flights that grows with the
// logarithm of its depth; the growth stops at twice the scripts the stop gap
// needs, so no more than twice the scripts of a scan extending `stop_gap` at
// a time are ever asked.
struct KeychainWindow {
  std::uint32_t asked_end = 0;       // indexes below this have been asked for
  std::uint32_t last_extension = 0;  // scripts the window grew by last
  std::optional<std::uint32_t> last_used;

  // Index the scan must reach (exclusive) with the stop gap, rounded up to
  // whole groups of `group` scripts.
  std::uint32_t wanted_end(std::uint32_t stop_gap, std::uint32_t group) const;
  // Index the next flight asks up to (exclusive): asked_end when the stop gap
  // is covered, else wanted_end or more when the history runs on.
  std::uint32_t grown_end(std::uint32_t stop_gap, std::uint32_t group) const;
};

struct ScriptToAsk {
  chain::Keychain keychain;
  std::uint32_t index;
};

// Whether a window grows past the stop gap when its history runs on: worth
// it where scripts go out in flights that wait for each other (Electrum's
// batches); a scan that asks each script as soon as the stop gap reaches it
// (Esplora's stream) gains nothing from scripts asked ahead.
enum class WindowGrowth { Doubling, StopGapOnly };

// Every script of both keychains' windows not asked for yet, in index order,
// marked as asked. The growth is cut back to stay within options.max_scripts;
// fails once the stop gap alone would pass it, however the server keeps the
// history going.
talvo::Result<std::vector<ScriptToAsk>> scripts_to_ask(std::map<chain::Keychain, KeychainWindow>& windows,
                                                       const ScanOptions& options, std::uint32_t group,
                                                       WindowGrowth growth = WindowGrowth::Doubling);

// The output an input spends, when the scan holds it.
using SpentOutputLookup = std::function<const bitcoin::TxOut*(const bitcoin::OutPoint&)>;

// Whether `tx` pays to `script` or spends an output that `spent` shows paying
// to it: what makes a script's index used, whatever its listed history.
bool touches_script(const bitcoin::Transaction& tx, const bitcoin::Bytes& script,
                    const SpentOutputLookup& spent);

}  // namespace network
