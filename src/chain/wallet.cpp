/*
 * Joins the chain, the transaction graph and the script index into one wallet state and keeps two
 * results computed from them: the canonical view and the unspent outputs. A change to the chain or
 * graph is followed by keep, which replaces both, and a reveal by keep_unspent. A scan's update is
 * tried on a copy that replaces the wallet only after the last check. Balances and history are
 * worked out from a view on demand.
 */
#include "chain/wallet.h"

#include <string>

#include "chain/genesis.h"

namespace chain {

namespace {

std::string keychain_name(Keychain k) { return k == Keychain::External ? "receive" : "change"; }

bool amounts_possible(const bitcoin::Transaction& tx) {
  std::uint64_t total = 0;
  for (const bitcoin::TxOut& out : tx.outputs) {
    if (out.value > MAX_MONEY) return false;
    total += out.value;  // at most 2^32 outputs of 2^51: no wrap before the check below
    if (total > MAX_MONEY) return false;
  }
  return true;
}

bool pays_to(const bitcoin::Transaction& tx, const bitcoin::Bytes& script) {
  for (const bitcoin::TxOut& out : tx.outputs) {
    if (out.script_pubkey == script) return true;
  }
  return false;
}

// Each output is within the supply, but a transaction's inputs together
// could pass it (and wrap what it sent); no real transaction spends that much.
talvo::Result<void> check_spent_amounts(const CanonicalView& view, const TxGraph& graph) {
  for (const CanonicalTx& ctx : view.txs) {
    std::uint64_t total = 0;
    for (const bitcoin::TxIn& in : ctx.tx->inputs) {
      const auto prev = graph.get_txout(in.prevout);
      // Unknown previous outputs are skipped, so the total covers only the inputs the graph can
      // resolve.
      if (!prev) continue;
      if (prev->value > MAX_MONEY - total)  // both within the supply: no wrap
        return talvo::fail("update holds a transaction spending more than 21 000 000 BTC");
      total += prev->value;
    }
  }
  return {};
}

}  // namespace

Wallet::Wallet(bitcoin::NetworkKind network, ScriptSource external, ScriptSource internal,
               KeychainIndexOptions options)
    : network_(network),
      chain_(genesis_block(network)),
      index_(std::move(external), std::move(internal), options),
      view_(),
      unspent_() {
  // The empty graph still yields a view, so neither pointer is null once construction ends.
  keep(canonical_view(graph_, chain_));
}

// The view has to be in place first, as the unspent list is computed from it. Both are new
// objects, so a holder of the old pointers keeps the old contents.
void Wallet::keep(CanonicalView view) {
  view_ = std::make_shared<const CanonicalView>(std::move(view));
  keep_unspent();
}

void Wallet::keep_unspent() {
  unspent_ = std::make_shared<const std::vector<OwnedOutput>>(owned_unspent_outputs(*view_, index_));
}

std::pair<std::uint32_t, bitcoin::Bytes> Wallet::reveal_next(Keychain k) {
  auto revealed = index_.reveal_next(k);
  // The unspent list is computed from the index as well, and revealing can add scripts to that.
  keep_unspent();
  return revealed;
}

std::pair<std::uint32_t, bitcoin::Bytes> Wallet::next_unused(Keychain k) {
  auto next = index_.next_unused(k);
  keep_unspent();
  return next;
}

FullScanRequest Wallet::full_scan_request() const {
  return {chain_.tip(), index_.source(Keychain::External), index_.source(Keychain::Internal), network_};
}

talvo::Result<void> Wallet::apply_update(const Update& update, const StopCheck& stop) {
  // Everything that can fail is checked before anything changes.
  std::optional<LocalChain> new_chain;
  if (update.chain) {
    auto merged = chain_.merged_with(*update.chain);
    if (!merged) return std::unexpected(merged.error());
    new_chain = std::move(*merged);
  }
  // Amounts beyond the supply cannot be real and would wrap the sums below.
  for (const auto& tx : update.transactions) {
    if (!amounts_possible(tx))
      return talvo::fail("update holds a transaction paying more than 21 000 000 BTC");
  }
  for (const auto& [outpoint, txout] : update.previous_outputs) {
    if (txout.value > MAX_MONEY) return talvo::fail("update holds an output of more than 21 000 000 BTC");
  }
  // A claimed used index is trusted only when a transaction pays to it; this
  // also keeps a lying server from making the wallet derive keys without end.
  for (const auto& [keychain, index] : update.last_used_index) {
    const std::string claim =
        "update names " + keychain_name(keychain) + " index " + std::to_string(index) + " as used";
    if (index > MAX_KEYCHAIN_INDEX) return talvo::fail(claim + ", beyond the last index");
    // The script comes from the index, else from the scan's list, else from a single derivation.
    // With indexes 0 to 24 held and 60 scripts in the list, a claim of 40 reads the list, while a
    // claim of 100 derives that one script.
    const bitcoin::Bytes* known = index_.script_at(keychain, index);
    const auto* derived = derived_scripts_of(update, keychain);
    if (!known && derived && index < derived->size()) known = &(*derived)[index];
    const bitcoin::Bytes script = known ? *known : index_.source(keychain)(index);
    bool paid = false;
    for (const auto& tx : update.transactions) paid = paid || pays_to(tx, script);
    for (const auto& [txid, tx] : graph_.transactions()) paid = paid || pays_to(*tx, script);
    if (!paid) return talvo::fail(claim + ", but no transaction pays to it");
  }

  // Each transaction is within the supply, but thousands of them together
  // could pass it and wrap the balance: the result is checked before it is kept.
  Wallet next = *this;
  // Changes go to the copy from here on, so a failing return below just drops it and this wallet
  // stays as it was.
  next.commit(update, std::move(new_chain));
  auto view = canonical_view(next.graph_, next.chain_, stop);
  if (!view) return std::unexpected(view.error());
  next.keep(std::move(*view));
  // Runs after the commit because an input's amount may come from this update or from an output
  // held earlier.
  if (auto spent = check_spent_amounts(next.canonical(), next.graph_); !spent) return spent;
  if (auto held = checked_balance(next.canonical(), next.index_, next.tip_height()); !held)
    return std::unexpected(held.error());
  *this = std::move(next);
  return {};
}

// Leaves the view and the unspent list stale; the caller must follow with keep.
void Wallet::commit(const Update& update, std::optional<LocalChain> new_chain) {
  if (new_chain) chain_ = std::move(*new_chain);
  // Reveals come before outputs are marked, since mark_used ignores a script not yet derived: with
  // 0 to 24 held, a payment to index 40 would leave it unused, and next_unused could later hand it
  // out.
  for (const auto& [keychain, index] : update.last_used_index)
    index_.reveal_to(keychain, index, derived_scripts_of(update, keychain));
  for (const auto& tx : update.transactions) {
    index_outputs(tx);
    graph_.insert_tx(tx);
  }
  for (const auto& [outpoint, txout] : update.previous_outputs) graph_.insert_txout(outpoint, txout);
  for (const auto& [txid, anchor] : update.anchors) graph_.insert_anchor(txid, anchor);
  for (const auto& [txid, seen] : update.seen_times) graph_.insert_seen_at(txid, seen);
}

bitcoin::Hash256 Wallet::insert_unconfirmed(bitcoin::Transaction tx, std::uint64_t last_seen) {
  // Taken while tx is still whole; it is moved into the graph below.
  const bitcoin::Hash256 txid = bitcoin::compute_txid(tx);
  index_outputs(tx);
  graph_.insert_tx(std::move(tx));
  graph_.insert_seen_at(txid, last_seen);
  keep(canonical_view(graph_, chain_));
  return txid;
}

// Scripts outside the index are passed over. No mark is ever cleared, so an address stays used
// even if its transaction later drops out of the view.
void Wallet::index_outputs(const bitcoin::Transaction& tx) {
  for (const bitcoin::TxOut& out : tx.outputs) index_.mark_used(out.script_pubkey);
}

Balance Wallet::balance(const CanonicalView& view) const {
  return compute_balance(view, index_, tip_height());
}

// A wallet input of 100 000 with outputs of 60 000 to someone else and 38 500 back gives sent 100
// 000, received 38 500 and a fee of 1 500.
std::vector<WalletTx> Wallet::transactions(const CanonicalView& view) const {
  std::vector<WalletTx> out;
  for (const CanonicalTx& ctx : view.txs) {
    WalletTx wtx{ctx.txid, ctx.tx, ctx.position, 0, 0, std::nullopt};
    bool touches = false;
    std::uint64_t inputs_total = 0;
    bool inputs_known = true;
    for (const bitcoin::TxIn& in : ctx.tx->inputs) {
      auto prev = graph_.get_txout(in.prevout);
      if (!prev) {
        // One unknown input rules out a fee, but the known ones still count towards sent.
        inputs_known = false;
        continue;
      }
      inputs_total += prev->value;
      if (index_.lookup(prev->script_pubkey)) {
        touches = true;
        wtx.sent += prev->value;
      }
    }
    std::uint64_t outputs_total = 0;
    for (const bitcoin::TxOut& o : ctx.tx->outputs) {
      outputs_total += o.value;
      if (index_.lookup(o.script_pubkey)) {
        touches = true;
        wtx.received += o.value;
      }
    }
    if (!touches) continue;
    // A coinbase spends no earlier output, so it has no fee; the comparison keeps the unsigned
    // subtraction from wrapping.
    if (inputs_known && !bitcoin::is_coinbase(*ctx.tx) && inputs_total >= outputs_total)
      wtx.fee = inputs_total - outputs_total;
    out.push_back(std::move(wtx));
  }
  return out;
}

}  // namespace chain
