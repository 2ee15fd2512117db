// The canonical view: which of the graph's transactions the wallet treats as
// real, read against the local chain.
//   - A transaction anchored in a block of the local chain is confirmed.
//   - An unconfirmed transaction (one with a last-seen time) is canonical
//     when neither it nor any of its unconfirmed ancestors spends an output
//     that a canonical transaction already spends. Candidates are taken
//     latest-seen first (a larger txid first on equal times), and a
//     transaction brings its ancestors in with it: seeing a child in the
//     mempool means its parents are there too.
//   - Anything spending from a transaction that is not canonical is out.
// A transaction with neither an anchor in the chain nor a last-seen time (for
// example one confirmed in a block that a reorganisation removed) is out.
#pragma once

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "chain/local_chain.h"
#include "chain/tx_graph.h"
#include "platform/result.h"

namespace chain {

struct ChainPosition {
  std::optional<ConfirmationAnchor> anchor;  // set when confirmed
  std::optional<std::uint64_t> last_seen;    // for unconfirmed ones
  bool is_confirmed() const { return anchor.has_value(); }
};

struct CanonicalTx {
  bitcoin::Hash256 txid;
  TxGraph::TxPtr tx;
  ChainPosition position;
};

struct CanonicalView {
  // Confirmed ones by height, then unconfirmed ones in the order they won.
  std::vector<CanonicalTx> txs;
  std::unordered_map<bitcoin::Hash256, std::size_t, bitcoin::Hash256Hasher> index_of;
  // Every outpoint a canonical transaction spends, with that transaction.
  std::unordered_map<bitcoin::OutPoint, bitcoin::Hash256, bitcoin::OutPointHasher> spent_by;

  const CanonicalTx* find(const bitcoin::Hash256& txid) const {
    auto it = index_of.find(txid);
    return it == index_of.end() ? nullptr : &txs[it->second];
  }
};

// Asked now and then during long work; an error it returns (cancelled, out
// of time) ends the work with that error.
using StopCheck = std::function<talvo::Result<void>()>;

// Linear in the transactions and their inputs: a transaction found unable to
// stand is remembered, so no chain built on it is walked again.
talvo::Result<CanonicalView> canonical_view(const TxGraph& graph, const LocalChain& chain,
                                            const StopCheck& stop);
CanonicalView canonical_view(const TxGraph& graph, const LocalChain& chain);

}  // namespace chain
