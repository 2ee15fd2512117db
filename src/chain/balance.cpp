/*
 * Finds the wallet's unspent outputs in a canonical view and sorts their values into the four
 * parts of a balance. One walk, for_each_owned_unspent, feeds a visitor that either collects the
 * outputs or adds them up directly. The list and the view paths share the maturity rule and
 * add_to, so they give the same balance for the same coins and tip height.
 */
#include "chain/balance.h"

namespace chain {

namespace {

// A coinbase output needs COINBASE_MATURITY confirmations; others none.
bool spendable_by_maturity(bool coinbase, const ChainPosition& position, std::uint32_t tip_height) {
  // A coinbase without an anchor is immature at any tip. For one in block 100, tip 198 gives 99
  // confirmations, still too few, and tip 199 gives 100, which is enough.
  return !coinbase ||
         (position.anchor && confirmations(position.anchor->block.height, tip_height) >= COINBASE_MATURITY);
}

// Calls visit(ctx, vout, owner, is_coinbase) for each unspent owned output.
template <class Visit>
void for_each_owned_unspent(const CanonicalView& view, const KeychainIndex& index, Visit visit) {
  for (const CanonicalTx& ctx : view.txs) {
    const bool coinbase = bitcoin::is_coinbase(*ctx.tx);
    for (std::uint32_t vout = 0; vout < ctx.tx->outputs.size(); ++vout) {
      auto owner = index.lookup(ctx.tx->outputs[vout].script_pubkey);
      if (!owner) continue;
      // spent_by also holds the spends of unconfirmed canonical transactions, so a coin leaves the
      // balance before its spend confirms.
      if (view.spent_by.contains(bitcoin::OutPoint{ctx.txid, vout})) continue;
      visit(ctx, vout, *owner, coinbase);
    }
  }
}

// Maturity is tested first, so a confirmed coinbase that is too young counts as immature and not
// as confirmed. The keychain matters only for unconfirmed outputs.
std::uint64_t& part_for(Balance& b, Keychain keychain, const ChainPosition& position, bool mature) {
  if (!mature) return b.immature;
  if (position.is_confirmed()) return b.confirmed;
  if (keychain == Keychain::Internal) return b.trusted_pending;
  return b.untrusted_pending;
}

void add_to(Balance& b, std::uint64_t value, Keychain keychain, const ChainPosition& position, bool mature) {
  part_for(b, keychain, position, mature) += value;
}

}  // namespace

std::vector<OwnedOutput> owned_unspent_outputs(const CanonicalView& view, const KeychainIndex& index) {
  std::vector<OwnedOutput> out;
  for_each_owned_unspent(
      view, index,
      [&](const CanonicalTx& ctx, std::uint32_t vout, const IndexedScript& owner, bool coinbase) {
        out.push_back({{ctx.txid, vout}, ctx.tx->outputs[vout], owner, ctx.position, coinbase});
      });
  return out;
}

std::uint32_t confirmations(std::uint32_t height, std::uint32_t tip_height) {
  // The block at the tip itself has one confirmation. A block above the tip has none, where the
  // plain subtraction would wrap to a huge number.
  return tip_height >= height ? tip_height - height + 1 : 0;
}

bool is_mature(const OwnedOutput& output, std::uint32_t tip_height) {
  return spendable_by_maturity(output.is_coinbase, output.position, tip_height);
}

Balance compute_balance(const std::vector<OwnedOutput>& unspent, std::uint32_t tip_height) {
  Balance b;
  for (const OwnedOutput& o : unspent) {
    add_to(b, o.txout.value, o.owner.keychain, o.position, is_mature(o, tip_height));
  }
  return b;
}

Balance compute_balance(const CanonicalView& view, const KeychainIndex& index, std::uint32_t tip_height) {
  Balance b;
  for_each_owned_unspent(
      view, index,
      [&](const CanonicalTx& ctx, std::uint32_t vout, const IndexedScript& owner, bool coinbase) {
        add_to(b, ctx.tx->outputs[vout].value, owner.keychain, ctx.position,
               spendable_by_maturity(coinbase, ctx.position, tip_height));
      });
  return b;
}

talvo::Result<Balance> checked_balance(const CanonicalView& view, const KeychainIndex& index,
                                       std::uint32_t tip_height) {
  Balance b;
  std::uint64_t total = 0;
  bool within = true;
  for_each_owned_unspent(
      view, index,
      [&](const CanonicalTx& ctx, std::uint32_t vout, const IndexedScript& owner, bool coinbase) {
        const std::uint64_t value = ctx.tx->outputs[vout].value;
        // Each term is checked first, so neither sum can wrap before it is caught.
        if (!within || value > MAX_MONEY || total > MAX_MONEY - value) {
          within = false;
          return;
        }
        total += value;
        add_to(b, value, owner.keychain, ctx.position,
               spendable_by_maturity(coinbase, ctx.position, tip_height));
      });
  if (!within) return talvo::fail("the wallet's coins would add up to more than 21 000 000 BTC");
  return b;
}

}  // namespace chain
