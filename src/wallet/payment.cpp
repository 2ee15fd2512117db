#include "wallet/payment.h"

#include <algorithm>
#include <string>

#include "bitcoin/address.h"
#include "bitcoin/script.h"
#include "bitcoin/sighash.h"
#include "platform/white_space.h"
#include "wallet/coin_selection.h"
#include "wallet/wide_math.h"

namespace wallet {

namespace {

std::uint64_t compact_size_length(std::uint64_t n) {
  return n < 0xfd ? 1 : n <= 0xffff ? 3 : n <= 0xffffffff ? 5 : 9;
}

std::uint64_t output_size(const bitcoin::Bytes& script) {
  return 8 + compact_size_length(script.size()) + script.size();
}

// Weight of the transaction without its inputs: version and lock time,
// counts, the payment output, and the segwit marker and flag.
std::uint64_t base_weight(const bitcoin::Bytes& recipient_script) {
  return 4 * (4 + 1 + 1 + output_size(recipient_script) + 4) + 2;
}


}  // namespace

std::uint64_t dust_threshold(const bitcoin::Bytes& script_pubkey) {
  // Bitcoin Core's rule at 3 sat/vB: the output plus the input that would
  // spend it (67 vB for a witness program, 148 for anything else).
  const bool witness = bitcoin::witness_program_of(script_pubkey).has_value();
  return 3 * (output_size(script_pubkey) + (witness ? 67 : 148));
}

talvo::Result<SignedPayment> build_signed_payment(chain::Wallet& wallet, const KeyLookup& keys,
                                                  std::string_view recipient,
                                                  std::uint64_t amount,
                                                  std::uint64_t fee_rate,
                                                  const PaymentOptions& options) {
  if (amount == 0) return talvo::fail("amount must be greater than zero");
  if (fee_rate == 0) return talvo::fail("fee rate must be at least 1 sat/vB");
  auto script = bitcoin::parse_address(platform::trim_white_space(recipient), wallet.network());
  if (!script) return std::unexpected(script.error());
  if (fee_rate > UINT64_MAX / 250) return talvo::fail("fee rate is outside the supported range");
  const std::uint64_t sat_per_kwu = fee_rate * 250;
  const RandomSource random = options.random ? options.random : secure_random_source();

  // Builder: the payment output must be worth relaying.
  if (amount < dust_threshold(*script)) return talvo::fail("Output below the dust limit: 0");

  const std::uint32_t tip = wallet.tip_height();
  std::vector<chain::OwnedOutput> coins;
  for (chain::OwnedOutput& o : wallet.unspent_outputs()) {
    if (chain::is_mature(o, tip)) coins.push_back(std::move(o));
  }
  std::vector<CandidateCoin> candidates;
  for (const auto& c : coins) candidates.push_back({c.txout.value, P2WPKH_INPUT_WEIGHT});
  const SelectionTarget target{.amount = amount,
                               .sat_per_kwu = sat_per_kwu,
                               .base_weight = base_weight(*script)};
  auto selection = select_coins(candidates, target, random);
  if (!selection) return std::unexpected(selection.error());

  bitcoin::Transaction tx;
  tx.version = 2;
  // Anti fee sniping: valid only from the block after the current tip.
  tx.lock_time = tip;
  std::vector<const chain::OwnedOutput*> spent;
  for (std::size_t i : selection->selected) spent.push_back(&coins[i]);
  shuffle(spent, random);
  for (const auto* coin : spent) {
    tx.inputs.push_back({coin->outpoint, {}, bitcoin::SEQUENCE_RBF_ENABLED, {}});
  }
  tx.outputs.push_back({amount, *script});
  if (selection->change > 0) {
    tx.outputs.push_back({selection->change, wallet.next_unused(chain::Keychain::Internal).second});
  }
  shuffle(tx.outputs, random);

  // Fee from the spent outputs as the wallet knows them.
  std::uint64_t in_total = 0;
  for (const auto& in : tx.inputs) {
    auto prev = wallet.graph().get_txout(in.prevout);
    if (!prev) return talvo::fail("could not calculate the transaction fee");
    in_total += prev->value;
  }
  std::uint64_t out_total = 0;
  for (const auto& out : tx.outputs) out_total += out.value;
  if (out_total > in_total) return talvo::fail("could not calculate the transaction fee");
  const std::uint64_t fee = in_total - out_total;

  // Sign every input; one whose key does not match its script stays unsigned.
  const bitcoin::Bip143Hashes hashes = bitcoin::bip143_hashes(tx);
  bool all_signed = true;
  for (std::size_t i = 0; i < spent.size(); ++i) {
    const chain::OwnedOutput& coin = *spent[i];
    auto key = keys(coin.owner.keychain, coin.owner.index);
    if (!key) return std::unexpected(key.error());
    if (bitcoin::p2wpkh_script(key->public_key().hash()) != coin.txout.script_pubkey) {
      all_signed = false;
      continue;
    }
    tx.inputs[i].witness = bitcoin::sign_p2wpkh_input(tx, hashes, i, *key, coin.txout.value);
  }
  if (!all_signed) return talvo::fail("transaction could not be fully signed");

  // Extraction guard against a fee far above anything sensible.
  const std::uint64_t weight = bitcoin::transaction_weight(tx);
  const std::uint64_t actual_rate = mul_div(fee, 1000, weight, Rounding::kDown).value_or(UINT64_MAX);
  if (actual_rate > MAX_FEE_RATE_SAT_PER_KWU) {
    return talvo::fail("An absurdly high fee rate of " + std::to_string(actual_rate) + " sat/kwu");
  }
  return SignedPayment{std::move(tx), fee};
}

KeyLookup key_lookup(const WalletKeys& keys) {
  return [&keys](chain::Keychain k, std::uint32_t index) -> talvo::Result<bitcoin::PrivateKey> {
    auto child = (k == chain::Keychain::External ? keys.external : keys.internal).derive_child(index);
    if (!child) return std::unexpected(child.error());
    return std::move(child->key);
  };
}

talvo::Result<SignedPayment> build_signed_payment(LoadedWallet& wallet, std::string_view recipient,
                                                  std::uint64_t amount, std::uint64_t fee_rate,
                                                  const PaymentOptions& options) {
  return build_signed_payment(wallet.chain, key_lookup(wallet.keys), recipient, amount, fee_rate,
                              options);
}

bitcoin::Hash256 record_payment(chain::Wallet& wallet, const bitcoin::Transaction& tx,
                                std::uint64_t now_unix) {
  return wallet.insert_unconfirmed(tx, now_unix);
}

}  // namespace wallet
