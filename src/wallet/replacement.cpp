#include "wallet/replacement.h"

#include <algorithm>
#include <string>
#include <utility>

#include "bitcoin/script.h"
#include "wallet/coin_selection.h"

namespace wallet {

namespace {

// A witness as large as a P2WPKH spend's can be: a 72-byte signature and a
// 33-byte key. Planned sizes count it for every input.
const std::vector<bitcoin::Bytes> LARGEST_P2WPKH_WITNESS = {bitcoin::Bytes(72), bitcoin::Bytes(33)};

// Stands for the next unused change address in a plan: a P2WPKH script of
// the same size.
bitcoin::Bytes change_placeholder() {
  bitcoin::Bytes script(22, 0);
  script[1] = 20;
  return script;
}

std::uint64_t planned_weight(bitcoin::Transaction tx) {
  for (bitcoin::TxIn& in : tx.inputs) in.witness = LARGEST_P2WPKH_WITNESS;
  return bitcoin::transaction_weight(tx);
}

bool add_checked(std::uint64_t& sum, std::uint64_t value) {
  if (value > chain::MAX_MONEY || sum > chain::MAX_MONEY - value) return false;
  sum += value;
  return true;
}

constexpr const char* VALUES_OUT_OF_RANGE = "the payment's amounts are outside the Bitcoin supply range";

// The wallet's coins the original spends, in its input order.
talvo::Result<std::vector<chain::OwnedOutput>> original_coins(const chain::Wallet& wallet,
                                                              const bitcoin::Transaction& tx) {
  std::vector<chain::OwnedOutput> coins;
  coins.reserve(tx.inputs.size());
  for (const bitcoin::TxIn& in : tx.inputs) {
    auto prev = wallet.graph().get_txout(in.prevout);
    if (!prev) return talvo::fail(REPLACE_FOREIGN_INPUT);
    auto owner = wallet.keychains().lookup(prev->script_pubkey);
    if (!owner) return talvo::fail(REPLACE_FOREIGN_INPUT);
    coins.push_back({in.prevout, std::move(*prev), *owner, {}, false});
  }
  return coins;
}

// The original's change: its largest output to the wallet's change keychain.
std::optional<std::size_t> change_output_of(const chain::Wallet& wallet, const bitcoin::Transaction& tx) {
  std::optional<std::size_t> change;
  for (std::size_t i = 0; i < tx.outputs.size(); ++i) {
    auto owner = wallet.keychains().lookup(tx.outputs[i].script_pubkey);
    if (!owner || owner->keychain != chain::Keychain::Internal) continue;
    if (!change || tx.outputs[i].value > tx.outputs[*change].value) change = i;
  }
  return change;
}

// Confirmed coins that may join a replacement, largest first: a node refuses
// a replacement that adds an unconfirmed input. Coins that cost more to
// spend than they bring are left out, as coin selection leaves them out.
std::vector<chain::OwnedOutput> extra_coins(const chain::Wallet& wallet, std::uint64_t sat_per_kwu) {
  std::vector<chain::OwnedOutput> coins;
  for (const chain::OwnedOutput* coin : spendable_coins(wallet)) {
    if (!coin->position.is_confirmed()) continue;
    if (coin->txout.value <= fee_for_weight(P2WPKH_INPUT_WEIGHT, sat_per_kwu)) continue;
    coins.push_back(*coin);
  }
  std::sort(coins.begin(), coins.end(), [](const chain::OwnedOutput& a, const chain::OwnedOutput& b) {
    return a.txout.value != b.txout.value ? a.txout.value > b.txout.value : a.outpoint < b.outpoint;
  });
  return coins;
}

// A replaceable payment as the planner needs it: the transaction, the coins
// it spends in its input order and their total, found and checked once.
struct Replaceable {
  ReplaceablePayment payment;
  const bitcoin::Transaction* tx = nullptr;  // the wallet's own copy
  std::vector<chain::OwnedOutput> coins;
  std::uint64_t in_total = 0;
};

talvo::Result<Replaceable> find_replaceable(const chain::Wallet& wallet, const bitcoin::Hash256& txid) {
  const chain::CanonicalView& view = wallet.canonical();
  const chain::CanonicalTx* found = view.find(txid);
  if (!found) return talvo::fail(REPLACE_NOT_FOUND);
  if (found->position.is_confirmed()) return talvo::fail(REPLACE_CONFIRMED);
  const bitcoin::Transaction& tx = *found->tx;
  const bool signals = std::any_of(tx.inputs.begin(), tx.inputs.end(),
                                   [](const bitcoin::TxIn& in) { return in.sequence < 0xFFFFFFFE; });
  if (!signals) return talvo::fail(REPLACE_NOT_SIGNALLED);
  auto coins = original_coins(wallet, tx);
  if (!coins) return std::unexpected(coins.error());
  const bool pays_someone = std::any_of(tx.outputs.begin(), tx.outputs.end(), [&](const bitcoin::TxOut& out) {
    return !wallet.keychains().lookup(out.script_pubkey).has_value();
  });
  if (!pays_someone) return talvo::fail(REPLACE_NOTHING_PAID);
  for (std::uint32_t vout = 0; vout < tx.outputs.size(); ++vout) {
    if (view.spent_by.contains({txid, vout})) return talvo::fail(REPLACE_OUTPUTS_SPENT);
  }

  std::uint64_t in_total = 0;
  for (const chain::OwnedOutput& coin : *coins) {
    if (!add_checked(in_total, coin.txout.value)) return talvo::fail(VALUES_OUT_OF_RANGE);
  }
  std::uint64_t out_total = 0;
  for (const bitcoin::TxOut& out : tx.outputs) {
    if (!add_checked(out_total, out.value)) return talvo::fail(VALUES_OUT_OF_RANGE);
  }
  if (out_total > in_total) return talvo::fail(VALUES_OUT_OF_RANGE);
  const std::uint64_t fee = in_total - out_total;
  const std::uint64_t vsize = bitcoin::transaction_vsize(tx);
  return Replaceable{
      .payment = {.txid = txid, .fee = fee, .vsize = vsize, .min_fee_rate = fee / vsize + 1},
      .tx = &tx,
      .coins = std::move(*coins),
      .in_total = in_total,
  };
}

}  // namespace

talvo::Result<ReplaceablePayment> replaceable_payment(const chain::Wallet& wallet,
                                                      const bitcoin::Hash256& txid) {
  auto found = find_replaceable(wallet, txid);
  if (!found) return std::unexpected(found.error());
  return found->payment;
}

talvo::Result<ReplacementPlan> plan_replacement(const chain::Wallet& wallet, const bitcoin::Hash256& txid,
                                                std::uint64_t fee_rate, const RandomSource& random) {
  auto replaceable = find_replaceable(wallet, txid);
  if (!replaceable) return std::unexpected(replaceable.error());
  const ReplaceablePayment& original = replaceable->payment;
  if (fee_rate == 0) return talvo::fail(FEE_RATE_ZERO);
  if (fee_rate > UINT64_MAX / 250) return talvo::fail(FEE_RATE_OUT_OF_RANGE);
  if (fee_rate < original.min_fee_rate) {
    return talvo::fail("the new fee rate must be at least " + std::to_string(original.min_fee_rate) +
                       " sat/vB");
  }
  const std::uint64_t sat_per_kwu = fee_rate * 250;

  const bitcoin::Transaction& old_tx = *replaceable->tx;
  ReplacementPlan plan;
  plan.original = original;
  plan.spent = std::move(replaceable->coins);
  plan.tx.version = old_tx.version;
  plan.tx.lock_time = old_tx.lock_time;
  for (const bitcoin::TxIn& in : old_tx.inputs) {
    plan.tx.inputs.push_back({in.prevout, {}, bitcoin::SEQUENCE_RBF_ENABLED, {}});
  }

  // The outputs that stay exactly as they were, and the change script.
  const std::optional<std::size_t> old_change = change_output_of(wallet, old_tx);
  std::vector<bitcoin::TxOut> kept;
  std::uint64_t paid = 0;
  for (std::size_t i = 0; i < old_tx.outputs.size(); ++i) {
    if (i == old_change) continue;
    kept.push_back(old_tx.outputs[i]);
    paid += old_tx.outputs[i].value;  // bounded: checked by find_replaceable
  }
  const bitcoin::Bytes change_script =
      old_change ? old_tx.outputs[*old_change].script_pubkey : change_placeholder();
  // Where the change goes among the kept outputs: its old place, or a random
  // one for a new change output.
  const std::size_t change_at =
      old_change ? *old_change : static_cast<std::size_t>(random_below(random, kept.size() + 1));
  const auto outputs_with = [&](std::optional<std::uint64_t> change) {
    std::vector<bitcoin::TxOut> outputs = kept;
    if (change)
      outputs.insert(outputs.begin() + static_cast<std::ptrdiff_t>(change_at),
                     bitcoin::TxOut{*change, change_script});
    return outputs;
  };
  // A node asks for the rate over the replacement's size and, on top of the
  // original's fee, 1 sat/vB of that size.
  const auto required_fee = [&](std::uint64_t weight) {
    const std::uint64_t by_rate = fee_for_weight(weight, sat_per_kwu);
    const std::uint64_t incremental = fee_for_weight(weight, INCREMENTAL_RELAY_SAT_PER_KWU);
    return std::max(by_rate,
                    original.fee > UINT64_MAX - incremental ? UINT64_MAX : original.fee + incremental);
  };

  std::uint64_t in_total = replaceable->in_total;
  const std::vector<chain::OwnedOutput> extras = extra_coins(wallet, sat_per_kwu);
  std::size_t next_extra = 0;
  for (;;) {
    plan.tx.outputs = outputs_with(0);
    const std::uint64_t weight_with_change = planned_weight(plan.tx);
    const std::uint64_t fee_with_change = required_fee(weight_with_change);
    if (in_total >= paid && in_total - paid >= fee_with_change &&
        in_total - paid - fee_with_change >= dust_threshold(change_script)) {
      const std::uint64_t change = in_total - paid - fee_with_change;
      plan.tx.outputs = outputs_with(change);
      plan.change_output = change_at;
      plan.change_is_new = !old_change;
      plan.fee = fee_with_change;
      plan.weight = weight_with_change;
      break;
    }
    // The change would be dust or less: without it, the rest is the fee.
    plan.tx.outputs = kept;
    const std::uint64_t weight_without_change = planned_weight(plan.tx);
    const std::uint64_t fee_without_change = required_fee(weight_without_change);
    if (in_total >= paid && in_total - paid >= fee_without_change) {
      plan.fee = in_total - paid;
      plan.weight = weight_without_change;
      break;
    }
    if (next_extra == extras.size()) {
      std::uint64_t available = in_total;
      for (const chain::OwnedOutput* coin : spendable_coins(wallet)) {
        if (coin->position.is_confirmed()) available += coin->txout.value;
      }
      return talvo::fail(std::string(INSUFFICIENT_FUNDS) + std::to_string(available) + " sat available of " +
                         std::to_string(paid + fee_without_change) + " sat needed");
    }
    const chain::OwnedOutput& coin = extras[next_extra++];
    if (!add_checked(in_total, coin.txout.value)) return talvo::fail(VALUES_OUT_OF_RANGE);
    plan.tx.inputs.push_back({coin.outpoint, {}, bitcoin::SEQUENCE_RBF_ENABLED, {}});
    plan.spent.push_back(coin);
    ++plan.added_inputs;
  }
  if (auto guarded = check_fee_guard(plan.fee, plan.weight); !guarded)
    return std::unexpected(guarded.error());
  return plan;
}

talvo::Result<SignedPayment> build_replacement(chain::Wallet& wallet, const KeyLookup& keys,
                                               const bitcoin::Hash256& txid, std::uint64_t fee_rate,
                                               const PaymentOptions& options) {
  const RandomSource random = options.random ? options.random : secure_random_source();
  auto plan = plan_replacement(wallet, txid, fee_rate, random);
  if (!plan) return std::unexpected(plan.error());
  if (plan->change_is_new) {
    plan->tx.outputs[*plan->change_output].script_pubkey =
        wallet.next_unused(chain::Keychain::Internal).second;
  }
  std::vector<const chain::OwnedOutput*> spent;
  for (const chain::OwnedOutput& coin : plan->spent) spent.push_back(&coin);
  if (auto signed_all = sign_wallet_inputs(plan->tx, spent, keys); !signed_all)
    return std::unexpected(signed_all.error());
  return SignedPayment{std::move(plan->tx), plan->fee};
}

talvo::Result<SignedPayment> build_replacement(LoadedWallet& wallet, const bitcoin::Hash256& txid,
                                               std::uint64_t fee_rate, const PaymentOptions& options) {
  return build_replacement(wallet.chain, key_lookup(wallet.keys), txid, fee_rate, options);
}

bitcoin::Hash256 record_replacement(chain::Wallet& wallet, const bitcoin::Transaction& replacement,
                                    const bitcoin::Hash256& original, std::uint64_t now_unix) {
  // The view prefers the latest seen of two conflicting transactions; a
  // replacement made within the original's second must still come later.
  const std::uint64_t original_seen = wallet.graph().last_seen(original).value_or(0);
  const std::uint64_t seen =
      std::max(now_unix, original_seen == UINT64_MAX ? original_seen : original_seen + 1);
  return wallet.insert_unconfirmed(replacement, seen);
}

}  // namespace wallet
