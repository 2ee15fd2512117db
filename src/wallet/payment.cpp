/*
 * Plans, builds and signs a payment from the wallet's own P2WPKH coins. Planning validates the
 * request, lets coin selection choose among the mature unspent outputs, and fixes change, fee and
 * weight. Building turns that plan into a transaction, shuffles inputs and outputs, signs them and
 * then applies the fee-rate guard. The fee preview goes through the same planning and guard but
 * needs no keys. Building does not record the transaction in the wallet; that is a separate call.
 */
#include "wallet/payment.h"

#include <algorithm>
#include <string>

#include "bitcoin/address.h"
#include "bitcoin/hash.h"
#include "bitcoin/script.h"
#include "bitcoin/sighash.h"
#include "platform/white_space.h"
#include "wallet/coin_selection.h"
#include "wallet/wide_math.h"

namespace wallet {

namespace {

constexpr const char* FEE_NOT_CALCULABLE = "could not calculate the transaction fee";

// The fee-rate guard's refusal of `sat_per_kwu`.
std::unexpected<talvo::Error> absurd_fee_rate(std::uint64_t sat_per_kwu) {
  return talvo::fail("An absurdly high fee rate of " + std::to_string(sat_per_kwu) + " sat/kwu");
}

// Length of Bitcoin's variable-size integer: 252 takes one byte, 253 takes three (a marker byte
// and two for the number).
std::uint64_t compact_size_length(std::uint64_t n) {
  return n < 0xfd ? 1 : n <= 0xffff ? 3 : n <= 0xffffffff ? 5 : 9;
}

// Eight bytes of value, the script's length prefix and the script: 8 + 1 + 22 = 31 for P2WPKH.
std::uint64_t output_size(const bitcoin::Bytes& script) {
  return 8 + compact_size_length(script.size()) + script.size();
}

}  // namespace

std::uint64_t payment_base_weight(const bitcoin::Bytes& recipient_script) {
  // Version, input count, output count, the payment output and lock time weigh four units a byte;
  // the segwit marker and flag add one unit each. A P2WPKH recipient gives 4 * 41 + 2 = 166.
  return 4 * (4 + 1 + 1 + output_size(recipient_script) + 4) + 2;
}

talvo::Result<void> check_fee_guard(std::uint64_t fee, std::uint64_t planned_weight) {
  // Rounded down, so a rate less than one unit above the limit still passes. A fee of 1000 at
  // weight 562 gives 1779 sat/kwu. A quotient that cannot be computed counts as the highest rate.
  const std::uint64_t rate = mul_div(fee, 1000, planned_weight, Rounding::kDown).value_or(UINT64_MAX);
  if (rate > MAX_FEE_RATE_SAT_PER_KWU) return absurd_fee_rate(rate);
  return {};
}

talvo::Result<void> check_fee_guard(const PaymentPlan& plan) {
  return check_fee_guard(plan.fee, plan.weight);
}

// spent[i] must be the coin that tx.inputs[i] spends. The shared hashes are computed once and
// cover all inputs and outputs, so the transaction must be complete apart from its witnesses. On
// failure some inputs may already carry a signature.
talvo::Result<void> sign_wallet_inputs(bitcoin::Transaction& tx,
                                       const std::vector<const chain::OwnedOutput*>& spent,
                                       const KeyLookup& keys) {
  // Sign every input; one whose key does not match its script stays unsigned.
  const bitcoin::Bip143Hashes hashes = bitcoin::bip143_hashes(tx);
  bool all_signed = true;
  for (std::size_t i = 0; i < spent.size(); ++i) {
    const chain::OwnedOutput& coin = *spent[i];
    auto key = keys(coin.owner.keychain, coin.owner.index);
    if (!key) return std::unexpected(key.error());
    // The derived key must be the one that locks this coin, since a signature by another key would
    // not be valid. The loop goes on, and the mismatch is reported after it.
    if (bitcoin::p2wpkh_script(key->public_key().hash()) != coin.txout.script_pubkey) {
      all_signed = false;
      continue;
    }
    // The BIP143 signature commits to the value being spent, so a wrong value would make it
    // invalid.
    tx.inputs[i].witness = bitcoin::sign_p2wpkh_input(tx, hashes, i, *key, coin.txout.value);
  }
  if (!all_signed) return talvo::fail("transaction could not be fully signed");
  return {};
}

std::vector<const chain::OwnedOutput*> spendable_coins(const chain::Wallet& wallet) {
  const std::uint32_t tip = wallet.tip_height();
  std::vector<const chain::OwnedOutput*> coins;
  for (const chain::OwnedOutput& o : wallet.unspent_outputs()) {
    if (chain::is_mature(o, tip)) coins.push_back(&o);
  }
  return coins;
}

std::uint64_t dust_threshold(const bitcoin::Bytes& script_pubkey) {
  // Bitcoin Core's rule at 3 sat/vB: the output plus the input that would
  // spend it (67 vB for a witness program, 148 for anything else).
  const bool witness = bitcoin::witness_program_of(script_pubkey).has_value();
  // A P2WPKH output gives 3 * (31 + 67) = 294, equal to P2WPKH_DUST_LIMIT; a 25-byte P2PKH script
  // gives 3 * (34 + 148) = 546.
  return 3 * (output_size(script_pubkey) + (witness ? 67 : 148));
}

talvo::Result<PaymentPlan> plan_payment(const chain::Wallet& wallet, std::string_view recipient,
                                        std::uint64_t amount, std::uint64_t fee_rate,
                                        const RandomSource& random) {
  if (amount == 0) return talvo::fail("amount must be greater than zero");
  if (fee_rate == 0) return talvo::fail(FEE_RATE_ZERO);
  auto script = bitcoin::parse_address(platform::trim_white_space(recipient), wallet.network());
  if (!script) return std::unexpected(script.error());
  // Checked before the multiplication, which would otherwise wrap. One vbyte is four weight units,
  // so 10 sat/vB becomes 2500 sat/kwu.
  if (fee_rate > UINT64_MAX / 250) return talvo::fail(FEE_RATE_OUT_OF_RANGE);
  const std::uint64_t sat_per_kwu = fee_rate * 250;

  // Builder: the payment output must be worth relaying.
  if (amount < dust_threshold(*script)) return talvo::fail("Output below the dust limit: 0");

  const std::vector<const chain::OwnedOutput*> coins = spendable_coins(wallet);
  std::vector<CandidateCoin> candidates;
  candidates.reserve(coins.size());
  // Candidates keep the order of `coins`, because the selection answers with indexes that are used
  // on `coins` below.
  for (const auto* c : coins) candidates.push_back({c->txout.value, P2WPKH_INPUT_WEIGHT});
  const SelectionTarget target{
      .amount = amount, .sat_per_kwu = sat_per_kwu, .base_weight = payment_base_weight(*script)};
  auto selection = select_coins(candidates, target, random);
  if (!selection) return std::unexpected(selection.error());

  // The script can be moved out here because the base weight was already computed from it.
  PaymentPlan plan{
      .recipient_script = std::move(*script), .amount = amount, .spent = {}, .change = selection->change};
  // Fee from the spent outputs as the wallet knows them.
  std::uint64_t in_total = 0;
  for (std::size_t i : selection->selected) {
    auto prev = wallet.graph().get_txout(coins[i]->outpoint);
    if (!prev) return talvo::fail(FEE_NOT_CALCULABLE);
    in_total += prev->value;
    // The coin is copied, so the plan does not rely on the pointers in `coins`.
    plan.spent.push_back(*coins[i]);
  }
  const std::uint64_t out_total = amount + plan.change;
  // Tested before the unsigned subtraction, which would wrap to a huge fee. Leftover that did not
  // become change ends up in the fee: 100000 in, 60000 paid and no change means 40000.
  if (out_total > in_total) return talvo::fail(FEE_NOT_CALCULABLE);
  plan.fee = in_total - out_total;
  // A planned weight using the fixed size of a P2WPKH input, known before anything is signed. One
  // input with change to a P2WPKH recipient gives 166 + 272 + 124 = 562.
  plan.weight = target.base_weight + plan.spent.size() * P2WPKH_INPUT_WEIGHT +
                (plan.change > 0 ? target.change_output_weight : 0);
  return plan;
}

talvo::Result<SignedPayment> build_signed_payment(chain::Wallet& wallet, const KeyLookup& keys,
                                                  std::string_view recipient, std::uint64_t amount,
                                                  std::uint64_t fee_rate, const PaymentOptions& options) {
  const RandomSource random = options.random ? options.random : secure_random_source();
  auto plan = plan_payment(wallet, recipient, amount, fee_rate, random);
  if (!plan) return std::unexpected(plan.error());

  bitcoin::Transaction tx;
  tx.version = 2;
  // Anti fee sniping: valid only from the block after the current tip.
  tx.lock_time = wallet.tip_height();
  std::vector<const chain::OwnedOutput*> spent;
  // Taken by reference: the pointers lead into plan->spent, which must not change until signing is
  // done.
  for (const auto& coin : plan->spent) spent.push_back(&coin);
  // Shuffled before the inputs are made, so that both lists stay in step as sign_wallet_inputs
  // requires.
  shuffle(spent, random);
  for (const auto* coin : spent) {
    // A sequence that signals replacement is below the final value, which also keeps the lock time
    // in force.
    tx.inputs.push_back({coin->outpoint, {}, bitcoin::SEQUENCE_RBF_ENABLED, {}});
  }
  tx.outputs.push_back({amount, plan->recipient_script});
  if (plan->change > 0) {
    tx.outputs.push_back({plan->change, wallet.next_unused(chain::Keychain::Internal).second});
  }
  // Must come before signing, since the signatures cover the order of the outputs. The position of
  // an output then does not tell which one is change.
  shuffle(tx.outputs, random);
  const std::uint64_t fee = plan->fee;

  if (auto signed_all = sign_wallet_inputs(tx, spent, keys); !signed_all)
    return std::unexpected(signed_all.error());
  if (auto guarded = check_fee_guard(*plan); !guarded) return std::unexpected(guarded.error());
  return SignedPayment{std::move(tx), fee};
}

talvo::Result<std::uint64_t> preview_payment_fee(const chain::Wallet& wallet, std::string_view recipient,
                                                 std::uint64_t amount, std::uint64_t fee_rate,
                                                 const RandomSource& random) {
  // A random draw may pick other coins each time, so the fee matches a later payment for certain
  // only if planning sees the same wallet state and random values.
  auto plan = plan_payment(wallet, recipient, amount, fee_rate, random);
  if (!plan) return std::unexpected(plan.error());
  if (auto guarded = check_fee_guard(*plan); !guarded) return std::unexpected(guarded.error());
  return plan->fee;
}

RandomSource seeded_random_source(const std::array<std::uint8_t, 32>& seed) {
  // The counter lives in the closure and makes each call hash a different input; two sources made
  // from the same seed give the same sequence.
  return [seed, counter = std::uint64_t{0}]() mutable {
    std::array<std::uint8_t, 40> input{};
    std::copy(seed.begin(), seed.end(), input.begin());
    // The counter follows the seed with its lowest byte first: 258 is stored as 2, 1 and six
    // zeros. The result below is read from the digest with the highest byte first.
    for (int i = 0; i < 8; ++i) input[32 + i] = static_cast<std::uint8_t>(counter >> (8 * i));
    ++counter;
    const bitcoin::Hash256 digest = bitcoin::sha256(input);
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | digest[i];
    return v;
  };
}

KeyLookup key_lookup(const WalletKeys& keys) {
  // `keys` is held by reference and must outlive the returned function.
  return [&keys](chain::Keychain k, std::uint32_t index) -> talvo::Result<bitcoin::PrivateKey> {
    auto child = (k == chain::Keychain::External ? keys.external : keys.internal).derive_child(index);
    if (!child) return std::unexpected(child.error());
    return std::move(child->key);
  };
}

talvo::Result<SignedPayment> build_signed_payment(LoadedWallet& wallet, std::string_view recipient,
                                                  std::uint64_t amount, std::uint64_t fee_rate,
                                                  const PaymentOptions& options) {
  // The lookup is used only during this call, while wallet.keys is alive.
  return build_signed_payment(wallet.chain, key_lookup(wallet.keys), recipient, amount, fee_rate, options);
}

bitcoin::Hash256 record_payment(chain::Wallet& wallet, const bitcoin::Transaction& tx,
                                std::uint64_t now_unix) {
  return wallet.insert_unconfirmed(tx, now_unix);
}

}  // namespace wallet
