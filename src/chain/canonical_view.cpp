#include "chain/canonical_view.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace chain {

namespace {

using TxidSet = std::unordered_set<bitcoin::Hash256, bitcoin::Hash256Hasher>;

std::optional<ConfirmationAnchor> anchor_in_chain(const TxGraph& graph, const bitcoin::Hash256& txid,
                                                  const LocalChain& chain) {
  for (const ConfirmationAnchor& a : graph.anchors(txid)) {  // lowest height first
    if (chain.contains(a.block)) return a;
  }
  return std::nullopt;
}

void add(CanonicalView& view, const bitcoin::Hash256& txid, TxGraph::TxPtr tx, ChainPosition position) {
  view.index_of.emplace(txid, view.txs.size());
  for (const bitcoin::TxIn& in : tx->inputs) view.spent_by.emplace(in.prevout, txid);
  view.txs.push_back({txid, std::move(tx), std::move(position)});
}

// `root` and its ancestors that are not canonical yet, parents before
// children; false when one of them conflicts with the view. Walks with its
// own stack: a server could hand over a chain of unconfirmed transactions far
// deeper than the call stack. A transaction found in conflict stays so (the
// view only grows), so it and every descendant on the path are remembered in
// `rejected` and not walked again.
bool collect_with_ancestors(const TxGraph& graph, const CanonicalView& view, const bitcoin::Hash256& root,
                            std::vector<bitcoin::Hash256>& order, TxidSet& visited, TxidSet& rejected) {
  struct Frame {
    bitcoin::Hash256 txid;
    TxGraph::TxPtr tx;
    std::size_t next_input;
  };
  if (view.index_of.contains(root)) return true;
  if (rejected.contains(root)) return false;
  visited.insert(root);
  std::vector<Frame> stack{{root, graph.get_tx(root), 0}};
  const auto reject_path = [&] {
    for (const Frame& f : stack) rejected.insert(f.txid);
    return false;
  };
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next_input == f.tx->inputs.size()) {
      order.push_back(f.txid);
      stack.pop_back();
      continue;
    }
    const bitcoin::TxIn& in = f.tx->inputs[f.next_input++];
    auto spender = view.spent_by.find(in.prevout);
    if (spender != view.spent_by.end() && spender->second != f.txid) return reject_path();
    const bitcoin::Hash256& parent_id = in.prevout.txid;
    if (view.index_of.contains(parent_id) || visited.contains(parent_id)) continue;
    if (rejected.contains(parent_id)) return reject_path();
    auto parent = graph.get_tx(parent_id);
    if (!parent) continue;  // spends from outside the graph
    visited.insert(parent_id);
    stack.push_back({parent_id, std::move(parent), 0});
  }
  return true;
}

// Members of `order` (parents before children) that have both `first` and
// `second` among themselves and their ancestors. Both spend one outpoint, so
// neither they nor anything built on them can ever be canonical.
void reject_holders_of_both(const TxGraph& graph, const std::vector<bitcoin::Hash256>& order,
                            const bitcoin::Hash256& first, const bitcoin::Hash256& second,
                            TxidSet& rejected) {
  TxidSet from_first{first};
  TxidSet from_second{second};
  for (const auto& id : order) {
    for (const auto& in : graph.get_tx(id)->inputs) {
      if (from_first.contains(in.prevout.txid)) from_first.insert(id);
      if (from_second.contains(in.prevout.txid)) from_second.insert(id);
    }
    if (from_first.contains(id) && from_second.contains(id)) rejected.insert(id);
  }
}

// Two members of `order` spending the same outpoint (the first spender, then
// the second), if any.
std::optional<std::pair<bitcoin::Hash256, bitcoin::Hash256>> double_spend_within(
    const TxGraph& graph, const std::vector<bitcoin::Hash256>& order) {
  std::unordered_map<bitcoin::OutPoint, bitcoin::Hash256, bitcoin::OutPointHasher> spender;
  for (const auto& id : order) {
    for (const auto& in : graph.get_tx(id)->inputs) {
      auto [slot, fresh] = spender.emplace(in.prevout, id);
      if (!fresh) return std::pair{slot->second, id};
    }
  }
  return std::nullopt;
}

// Candidates between two looks at the stop check: cheap next to their walks.
constexpr std::size_t CANDIDATES_PER_STOP_CHECK = 256;

}  // namespace

talvo::Result<CanonicalView> canonical_view(const TxGraph& graph, const LocalChain& chain,
                                            const StopCheck& stop) {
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
  TxidSet rejected;
  for (std::size_t i = 0; i < unconfirmed.size(); ++i) {
    if (stop && i % CANDIDATES_PER_STOP_CHECK == 0) {
      if (auto go_on = stop(); !go_on) return std::unexpected(go_on.error());
    }
    const Candidate& c = unconfirmed[i];
    if (view.index_of.contains(c.txid) || rejected.contains(c.txid)) continue;
    order.clear();
    visited.clear();
    if (!collect_with_ancestors(graph, view, c.txid, order, visited, rejected)) continue;
    // Ancestors that spend the same outpoint as each other cannot all stand.
    if (auto conflict = double_spend_within(graph, order)) {
      reject_holders_of_both(graph, order, conflict->first, conflict->second, rejected);
      continue;
    }
    for (const auto& id : order) {
      // Ancestors pulled in by a child count as seen when the child was.
      add(view, id, graph.get_tx(id), {{}, graph.last_seen(id).value_or(c.last_seen)});
    }
  }
  return view;
}

CanonicalView canonical_view(const TxGraph& graph, const LocalChain& chain) {
  return *canonical_view(graph, chain, StopCheck{});
}

}  // namespace chain
