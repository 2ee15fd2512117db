// What a chain backend hands to the wallet, and what the wallet hands to a
// backend before a scan. Both are plain values with no I/O behind them.
//
// A full scan goes like this:
//   1. The wallet makes a FullScanRequest: its current chain tip and, for each
//      keychain, a function giving the output script at any index. The
//      functions own copies of the public keys and may run on any thread.
//   2. The backend asks its server, per keychain, for the history of the
//      scripts at indexes 0, 1, 2, ... until `stop_gap` scripts in a row have
//      none. It fills an Update:
//        - chain: a CheckPoint from the server's tip down to a block the
//          wallet's chain already holds (the request's tip, or the genesis
//          block at the least), containing the block of every anchor below.
//          Blocks the server reports at heights the wallet already has must
//          carry the server's hash there; a different hash is a
//          reorganisation and replaces the wallet's blocks above it.
//        - transactions: every transaction in the histories, full.
//        - previous_outputs: the outputs those transactions spend that are
//          not among `transactions`, so input amounts and fees are known.
//        - anchors: txid -> block and block time for each confirmed one (after
//          its merkle proof has been checked against the block header).
//        - seen_times: txid -> Unix seconds for each unconfirmed one.
//        - last_used_index: per keychain, the highest index with history.
//        - derived_scripts: per keychain, the scripts the scan derived from
//          the request's own functions, index i at position i, so the wallet
//          does not derive them again.
//   3. The wallet applies the Update whole, or refuses it whole: a chain that
//      does not connect, an amount above the coin supply, or a used index
//      that no transaction pays to refuses all of it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "bitcoin/network.h"
#include "bitcoin/transaction.h"
#include "chain/checkpoint.h"
#include "chain/types.h"

namespace chain {

// Output script of one keychain at an index (0 ≤ index < 2^31). Must be pure
// and safe to call from any thread: it holds copies, never the wallet.
using ScriptSource = std::function<bitcoin::Bytes(std::uint32_t index)>;

inline constexpr std::uint32_t MAX_KEYCHAIN_INDEX = 0x7FFFFFFF;

struct FullScanRequest {
  CheckPoint chain_tip;
  ScriptSource external_scripts;
  ScriptSource internal_scripts;
  // Whose proof-of-work rules the server's block headers must meet.
  bitcoin::NetworkKind network = bitcoin::NetworkKind::Bitcoin;

  const ScriptSource& scripts(Keychain k) const {
    return k == Keychain::External ? external_scripts : internal_scripts;
  }
};

struct Update {
  std::optional<CheckPoint> chain;
  std::vector<bitcoin::Transaction> transactions;
  std::map<bitcoin::OutPoint, bitcoin::TxOut> previous_outputs;
  std::map<bitcoin::Hash256, ConfirmationAnchor> anchors;  // by txid
  std::map<bitcoin::Hash256, std::uint64_t> seen_times;    // by txid, Unix seconds
  std::map<Keychain, std::uint32_t> last_used_index;
  std::map<Keychain, std::vector<bitcoin::Bytes>> derived_scripts;
};

// The scripts the scan derived for `keychain`, or null when it gave none.
inline const std::vector<bitcoin::Bytes>* derived_scripts_of(const Update& update, Keychain keychain) {
  const auto found = update.derived_scripts.find(keychain);
  return found == update.derived_scripts.end() ? nullptr : &found->second;
}

}  // namespace chain
