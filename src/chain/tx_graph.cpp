/*
 * Stores facts about transactions in four separate maps, filled by inserts that may be repeated or
 * come in any order. Nothing is removed or checked across the maps, so an anchor or a time can
 * exist for a txid whose transaction is not held.
 */
#include "chain/tx_graph.h"

#include <algorithm>

namespace chain {

void TxGraph::insert_tx(bitcoin::Transaction tx) {
  const bitcoin::Hash256 txid = bitcoin::compute_txid(tx);
  // A new txid gets a null pointer here, which the test below fills. Txids leave out witness data,
  // so stripped and full copies share one slot.
  auto& slot = txs_[txid];
  // A copy with witness data is preferred over a stripped one.
  if (!slot || (!bitcoin::has_witness(*slot) && bitcoin::has_witness(tx)))
    slot = std::make_shared<const bitcoin::Transaction>(std::move(tx));
}

void TxGraph::insert_txout(const bitcoin::OutPoint& outpoint, bitcoin::TxOut txout) {
  floating_txouts_.try_emplace(outpoint, std::move(txout));
}

void TxGraph::insert_anchor(const bitcoin::Hash256& txid, const ConfirmationAnchor& anchor) {
  anchors_[txid].insert(anchor);
}

// Times 100, 50 and 200 in turn leave first = 50 and last = 200.
void TxGraph::insert_seen_at(const bitcoin::Hash256& txid, std::uint64_t unix_seconds) {
  auto [it, inserted] = seen_.try_emplace(txid, SeenTimes{unix_seconds, unix_seconds});
  if (inserted) return;
  it->second.first = std::min(it->second.first, unix_seconds);
  it->second.last = std::max(it->second.last, unix_seconds);
}

TxGraph::TxPtr TxGraph::get_tx(const bitcoin::Hash256& txid) const {
  auto it = txs_.find(txid);
  return it == txs_.end() ? nullptr : it->second;
}

std::optional<bitcoin::TxOut> TxGraph::get_txout(const bitcoin::OutPoint& outpoint) const {
  if (auto tx = get_tx(outpoint.txid)) {
    // A held transaction settles the answer: a vout past its outputs gives nullopt without a look
    // at the floating outputs.
    if (outpoint.vout < tx->outputs.size()) return tx->outputs[outpoint.vout];
    return std::nullopt;
  }
  auto it = floating_txouts_.find(outpoint);
  if (it == floating_txouts_.end()) return std::nullopt;
  return it->second;
}

const std::set<ConfirmationAnchor>& TxGraph::anchors(const bitcoin::Hash256& txid) const {
  // The result is a reference, so a miss needs a set that outlives the call.
  static const std::set<ConfirmationAnchor> none;
  auto it = anchors_.find(txid);
  return it == anchors_.end() ? none : it->second;
}

std::optional<std::uint64_t> TxGraph::last_seen(const bitcoin::Hash256& txid) const {
  auto it = seen_.find(txid);
  if (it == seen_.end()) return std::nullopt;
  return it->second.last;
}

std::optional<std::uint64_t> TxGraph::first_seen(const bitcoin::Hash256& txid) const {
  auto it = seen_.find(txid);
  if (it == seen_.end()) return std::nullopt;
  return it->second.first;
}

}  // namespace chain
