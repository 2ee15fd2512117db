#include "chain/canonical_view.h"

#include <algorithm>
#include <unordered_set>

namespace chain {

namespace {

using TxidSet = std::unordered_set<bitcoin::Hash256, bitcoin::Hash256Hasher>;

std::optional<ConfirmationAnchor> anchor_in_chain(const TxGraph& graph,
                                                  const bitcoin::Hash256& txid,
                                                  const LocalChain& chain) {
  for (const ConfirmationAnchor& a : graph.anchors(txid)) {  // lowest height first
    if (chain.contains(a.block)) return a;
  }
  return std::nullopt;
}

void add(CanonicalView& view, const bitcoin::Hash256& txid, TxGraph::TxPtr tx,
         ChainPosition position) {
  view.index_of.emplace(txid, view.txs.size());
  for (const bitcoin::TxIn& in : tx->inputs) view.spent_by.emplace(in.prevout, txid);
  view.txs.push_back({txid, std::move(tx), std::move(position)});
}

// `txid` and its ancestors that are not canonical yet, parents before
// children; false when one of them conflicts with the view.
bool collect_with_ancestors(const TxGraph& graph, const CanonicalView& view,
                            const bitcoin::Hash256& txid, std::vector<bitcoin::Hash256>& order,
                            TxidSet& visited) {
  if (view.index_of.contains(txid) || !visited.insert(txid).second) return true;
  auto tx = graph.get_tx(txid);
  for (const bitcoin::TxIn& in : tx->inputs) {
    auto spender = view.spent_by.find(in.prevout);
    if (spender != view.spent_by.end() && spender->second != txid) return false;
    if (graph.get_tx(in.prevout.txid) &&
        !collect_with_ancestors(graph, view, in.prevout.txid, order, visited))
      return false;
  }
  order.push_back(txid);
  return true;
}

}  // namespace

CanonicalView canonical_view(const TxGraph& graph, const LocalChain& chain) {
  CanonicalView view;
  struct Candidate {
    bitcoin::Hash256 txid;
    std::uint64_t last_seen;
  };
  struct Confirmed {
    ConfirmationAnchor anchor;
    const bitcoin::Hash256* txid;
    const TxGraph::TxPtr* tx;
  };
  std::vector<Confirmed> confirmed;
  std::vector<Candidate> unconfirmed;
  std::size_t input_count = 0;
  for (const auto& [txid, tx] : graph.transactions()) {
    if (auto anchor = anchor_in_chain(graph, txid, chain)) {
      confirmed.push_back({*anchor, &txid, &tx});
      input_count += tx->inputs.size();
    } else if (auto seen = graph.last_seen(txid)) {
      unconfirmed.push_back({txid, *seen});
      input_count += tx->inputs.size();
    }
  }

  std::sort(confirmed.begin(), confirmed.end(), [](const Confirmed& a, const Confirmed& b) {
    return a.anchor != b.anchor ? a.anchor < b.anchor : *a.txid < *b.txid;
  });
  view.txs.reserve(confirmed.size() + unconfirmed.size());
  view.index_of.reserve(confirmed.size() + unconfirmed.size());
  view.spent_by.reserve(input_count);
  for (const Confirmed& c : confirmed) add(view, *c.txid, *c.tx, {c.anchor, {}});

  std::sort(unconfirmed.begin(), unconfirmed.end(), [](const Candidate& a, const Candidate& b) {
    return a.last_seen != b.last_seen ? a.last_seen > b.last_seen : a.txid > b.txid;
  });
  std::vector<bitcoin::Hash256> order;
  TxidSet visited;
  for (const Candidate& c : unconfirmed) {
    if (view.index_of.contains(c.txid)) continue;
    order.clear();
    visited.clear();
    if (!collect_with_ancestors(graph, view, c.txid, order, visited)) continue;
    // Ancestors that spend the same outpoint as each other cannot all stand.
    std::unordered_set<bitcoin::OutPoint, bitcoin::OutPointHasher> spends;
    bool consistent = true;
    for (const auto& id : order) {
      for (const auto& in : graph.get_tx(id)->inputs) consistent &= spends.insert(in.prevout).second;
    }
    if (!consistent) continue;
    for (const auto& id : order) {
      // Ancestors pulled in by a child count as seen when the child was.
      add(view, id, graph.get_tx(id), {{}, graph.last_seen(id).value_or(c.last_seen)});
    }
  }
  return view;
}

}  // namespace chain
