#include "chain/balance.h"

namespace chain {

std::vector<OwnedOutput> owned_unspent_outputs(const CanonicalView& view,
                                               const KeychainIndex& index) {
  std::vector<OwnedOutput> out;
  for (const CanonicalTx& ctx : view.txs) {
    const bool coinbase = bitcoin::is_coinbase(*ctx.tx);
    for (std::uint32_t vout = 0; vout < ctx.tx->outputs.size(); ++vout) {
      const bitcoin::TxOut& txout = ctx.tx->outputs[vout];
      auto owner = index.lookup(txout.script_pubkey);
      if (!owner) continue;
      const bitcoin::OutPoint outpoint{ctx.txid, vout};
      if (view.spent_by.contains(outpoint)) continue;
      out.push_back({outpoint, txout, *owner, ctx.position, coinbase});
    }
  }
  return out;
}

std::uint32_t confirmations(std::uint32_t height, std::uint32_t tip_height) {
  return tip_height >= height ? tip_height - height + 1 : 0;
}

bool is_mature(const OwnedOutput& output, std::uint32_t tip_height) {
  if (!output.is_coinbase) return true;
  return output.position.anchor &&
         confirmations(output.position.anchor->block.height, tip_height) >= COINBASE_MATURITY;
}

Balance compute_balance(const std::vector<OwnedOutput>& unspent, std::uint32_t tip_height) {
  Balance b;
  for (const OwnedOutput& o : unspent) {
    const std::uint64_t value = o.txout.value;
    if (!is_mature(o, tip_height)) {
      b.immature += value;
    } else if (o.position.is_confirmed()) {
      b.confirmed += value;
    } else if (o.owner.keychain == Keychain::Internal) {
      b.trusted_pending += value;
    } else {
      b.untrusted_pending += value;
    }
  }
  return b;
}

}  // namespace chain
