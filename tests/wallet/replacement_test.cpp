#include "wallet/replacement.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bitcoin/address.h"
#include "wallet_builders.h"

namespace wallet {
namespace {

using bitcoin::NetworkKind;
using testing::expect_error_message;
using testing::seeded_random;
using testing::TestWallet;

const char* RECIPIENT = "tb1qcrh3yqn4nlleplcez2yndq2ry8h9ncg3qh7n54";
constexpr std::uint64_t SEEN = 1'700'000'100;

bitcoin::Bytes recipient_script() { return *bitcoin::parse_address(RECIPIENT, NetworkKind::Signet); }

// A payment built and recorded as the send dialog does; returns its txid.
bitcoin::Hash256 pay_and_record(TestWallet& w, std::uint64_t amount, std::uint64_t rate,
                                const char* to = RECIPIENT) {
  auto p = build_signed_payment(w.chain(), w.keys(), to, amount, rate, {.random = seeded_random(3)});
  EXPECT_TRUE(p) << p.error().message;
  return record_payment(w.chain(), p->transaction, SEEN);
}

talvo::Result<SignedPayment> speed_up(TestWallet& w, const bitcoin::Hash256& txid, std::uint64_t rate) {
  return build_replacement(w.chain(), w.keys(), txid, rate, {.random = seeded_random(5)});
}

std::uint64_t input_total(const chain::Wallet& wallet, const bitcoin::Transaction& tx) {
  std::uint64_t total = 0;
  for (const auto& in : tx.inputs) total += wallet.graph().get_txout(in.prevout)->value;
  return total;
}

// The rules a node applies to a replacement of `original` (fee `old_fee`):
// a fee of at least `rate` over its size, above the original's rate, and at
// least the original's fee plus 1 sat/vB of its own size; every input
// signals and is signed; the oracle agrees on the fee.
void expect_node_accepts(const SignedPayment& r, TestWallet& w, const bitcoin::Transaction& original,
                         std::uint64_t old_fee, std::uint64_t rate) {
  const std::uint64_t vsize = bitcoin::transaction_vsize(r.transaction);
  EXPECT_EQ(
      r.fee, input_total(w.chain(), r.transaction) - [&] {
        std::uint64_t out = 0;
        for (const auto& o : r.transaction.outputs) out += o.value;
        return out;
      }());
  EXPECT_GE(r.fee, rate * vsize);
  EXPECT_GE(r.fee, old_fee + vsize);
  EXPECT_GT(r.fee * bitcoin::transaction_vsize(original), old_fee * vsize) << "a higher rate";
  for (const auto& in : r.transaction.inputs) EXPECT_EQ(in.sequence, 0xFFFFFFFDu);
  EXPECT_EQ(r.transaction.lock_time, original.lock_time);
  testing::expect_fully_signed(r.transaction, w.chain());
  testing::expect_oracle_accepts_payment(r, w.chain(), recipient_script(), 40'000);
}

TEST(Replacement, SameInputsSameRecipientTheChangeLowered) {
  TestWallet w(NetworkKind::Signet);
  w.receive_confirmed({100'000, 70'000});
  const bitcoin::Hash256 txid = pay_and_record(w, 40'000, 5);
  const bitcoin::Transaction original = *w.chain().graph().get_tx(txid);
  const auto before = replaceable_payment(w.chain(), txid);
  ASSERT_TRUE(before) << before.error().message;
  const std::uint64_t old_total = w.chain().balance().total();

  auto r = speed_up(w, txid, 12);
  ASSERT_TRUE(r) << r.error().message;
  expect_node_accepts(*r, w, original, before->fee, 12);
  // Input for input and output for output the original, only the change lower.
  const bitcoin::Transaction& tx = r->transaction;
  ASSERT_EQ(tx.inputs.size(), original.inputs.size());
  for (std::size_t i = 0; i < tx.inputs.size(); ++i)
    EXPECT_EQ(tx.inputs[i].prevout, original.inputs[i].prevout);
  ASSERT_EQ(tx.outputs.size(), original.outputs.size());
  for (std::size_t i = 0; i < tx.outputs.size(); ++i) {
    EXPECT_EQ(tx.outputs[i].script_pubkey, original.outputs[i].script_pubkey);
    if (tx.outputs[i].script_pubkey == recipient_script()) {
      EXPECT_EQ(tx.outputs[i].value, 40'000u);
    } else {
      EXPECT_EQ(tx.outputs[i].value, original.outputs[i].value - (r->fee - before->fee)) << "the change pays";
    }
  }

  // Recorded within the original's second, it takes the original's place.
  const bitcoin::Hash256 new_txid = record_replacement(w.chain(), tx, txid, SEEN);
  EXPECT_EQ(w.chain().canonical().find(txid), nullptr);
  ASSERT_NE(w.chain().canonical().find(new_txid), nullptr);
  EXPECT_EQ(w.chain().transactions().size(), 3u) << "two coins received, one payment";
  EXPECT_EQ(w.chain().balance().total(), old_total - (r->fee - before->fee));
  // The replacement can be sped up again, only above its own rate.
  const auto again = replaceable_payment(w.chain(), new_txid);
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_GT(again->min_fee_rate, 12u);
  EXPECT_EQ(again->fee, r->fee);
}

TEST(Replacement, AnotherConfirmedCoinJoinsWhenTheChangeCannotPay) {
  TestWallet w(NetworkKind::Signet);
  w.receive_confirmed({60'000});
  // 59 000 of 60 000 at 2 sat/vB leaves a change of a few hundred sat.
  const bitcoin::Hash256 txid = pay_and_record(w, 40'000 + 19'000, 2);
  const bitcoin::Transaction original = *w.chain().graph().get_tx(txid);
  ASSERT_EQ(original.outputs.size(), 2u);
  // An unconfirmed coin a node would refuse as a new input, then a confirmed one.
  bitcoin::Transaction incoming;
  incoming.inputs.push_back({{bitcoin::sha256(bitcoin::as_bytes("stranger")), 0}, {}, 0xFFFFFFFD, {}});
  incoming.outputs.push_back({500'000, w.script(chain::Keychain::External, 3)});
  w.chain().insert_unconfirmed(incoming, SEEN);
  auto refused = speed_up(w, txid, 20);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message.rfind("Insufficient funds: 60000 sat available of ", 0), 0u)
      << refused.error().message;

  w.receive_confirmed({30'000});
  const std::uint64_t old_fee = replaceable_payment(w.chain(), txid)->fee;
  auto r = speed_up(w, txid, 20);
  ASSERT_TRUE(r) << r.error().message;
  const bitcoin::Transaction& tx = r->transaction;
  ASSERT_EQ(tx.inputs.size(), 2u);
  EXPECT_EQ(tx.inputs[0].prevout, original.inputs[0].prevout);
  EXPECT_EQ(w.chain().graph().get_txout(tx.inputs[1].prevout)->value, 30'000u);
  int to_recipient = 0;
  for (const auto& out : tx.outputs) {
    if (out.script_pubkey == recipient_script()) {
      EXPECT_EQ(out.value, 59'000u);
      ++to_recipient;
    } else {
      EXPECT_GE(out.value, dust_threshold(out.script_pubkey));
    }
  }
  EXPECT_EQ(to_recipient, 1);
  const std::uint64_t vsize = bitcoin::transaction_vsize(tx);
  EXPECT_GE(r->fee, 20 * vsize);
  EXPECT_GE(r->fee, old_fee + vsize);
  testing::expect_fully_signed(tx, w.chain());
}

// A change that would fall below the dust limit is dropped and the rest goes
// to the fee, even with coins to spare: another input would cost more than
// the few hundred satoshis.
TEST(Replacement, DustChangeIsDroppedRatherThanAddingACoin) {
  for (const bool spare_coin : {false, true}) {
    TestWallet w(NetworkKind::Signet);
    w.receive_confirmed({60'000});
    const bitcoin::Hash256 txid = pay_and_record(w, 59'000, 2);
    if (spare_coin) w.receive_confirmed({30'000});
    const bitcoin::Transaction original = *w.chain().graph().get_tx(txid);
    ASSERT_EQ(original.outputs.size(), 2u);
    const std::uint64_t change = original.outputs[0].script_pubkey == recipient_script()
                                     ? original.outputs[1].value
                                     : original.outputs[0].value;
    ASSERT_GT(change, 294u);
    // 6 sat/vB: 846 sat with the change output (141 vB) would leave 154 sat,
    // dust; without it 660 sat (110 vB) are due and all 1 000 are paid.
    const std::uint64_t rate = 6;
    auto r = speed_up(w, txid, rate);
    ASSERT_TRUE(r) << r.error().message;
    ASSERT_EQ(r->transaction.inputs.size(), 1u) << "spare coin " << spare_coin;
    ASSERT_EQ(r->transaction.outputs.size(), 1u);
    EXPECT_EQ(r->transaction.outputs[0].script_pubkey, recipient_script());
    EXPECT_EQ(r->transaction.outputs[0].value, 59'000u);
    EXPECT_EQ(r->fee, 1'000u) << "all that is left is the fee";
    EXPECT_GE(r->fee, rate * bitcoin::transaction_vsize(r->transaction));
  }
}

// At the lowest rate above a payment whose rate is not a whole number, the
// rate alone pays less than a node asks: the original's fee plus 1 sat/vB of
// the replacement's size.
TEST(Replacement, TheIncrementalRelayFeeIsPaidWhereTheRateAloneFallsShort) {
  TestWallet w(NetworkKind::Signet);
  w.receive_confirmed({100'000});
  const chain::OwnedOutput coin = w.chain().unspent_outputs().front();
  bitcoin::Transaction tx;
  tx.lock_time = w.chain().tip_height();
  tx.inputs.push_back({coin.outpoint, {}, bitcoin::SEQUENCE_RBF_ENABLED, {}});
  tx.outputs.push_back({40'000, recipient_script()});
  tx.outputs.push_back({59'300, w.script(chain::Keychain::Internal, 0)});  // a fee of 700 sat
  ASSERT_TRUE(sign_wallet_inputs(tx, {&coin}, w.keys()));
  ASSERT_EQ(bitcoin::transaction_vsize(tx), 141u) << "4.96 sat/vB";
  const bitcoin::Hash256 txid = w.chain().insert_unconfirmed(tx, SEEN);
  const auto payment = replaceable_payment(w.chain(), txid);
  ASSERT_TRUE(payment) << payment.error().message;
  EXPECT_EQ(payment->fee, 700u);
  EXPECT_EQ(payment->min_fee_rate, 5u);
  auto r = speed_up(w, txid, 5);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->fee, 700u + 141) << "5 sat/vB alone would be 705";
  expect_node_accepts(*r, w, tx, 700, 5);
}

TEST(Replacement, RefusalsInOrderWithTheirTexts) {
  const struct {
    const char* name;
    std::function<bitcoin::Hash256(TestWallet&)> original;
    std::uint64_t rate;
    std::string error;  // the text, or its start when it ends in "…"
  } cases[] = {
      {"not in the wallet", [](TestWallet&) { return bitcoin::sha256(bitcoin::as_bytes("nothing")); }, 10,
       REPLACE_NOT_FOUND},
      {"already confirmed", [](TestWallet& w) { return w.chain().transactions().front().txid; }, 10,
       REPLACE_CONFIRMED},
      {"does not signal",
       [](TestWallet& w) {
         const auto coin = w.chain().unspent_outputs().front();
         bitcoin::Transaction tx;
         tx.inputs.push_back({coin.outpoint, {}, bitcoin::SEQUENCE_FINAL, {}});
         tx.outputs.push_back({coin.txout.value - 1'000, recipient_script()});
         return w.chain().insert_unconfirmed(tx, SEEN);
       },
       10, REPLACE_NOT_SIGNALLED},
      {"spends a coin of someone else",
       [](TestWallet& w) {
         const auto coin = w.chain().unspent_outputs().front();
         bitcoin::Transaction tx;
         tx.inputs.push_back({coin.outpoint, {}, 0xFFFFFFFD, {}});
         tx.inputs.push_back({{bitcoin::sha256(bitcoin::as_bytes("elsewhere")), 1}, {}, 0xFFFFFFFD, {}});
         tx.outputs.push_back({coin.txout.value - 1'000, recipient_script()});
         return w.chain().insert_unconfirmed(tx, SEEN);
       },
       10, REPLACE_FOREIGN_INPUT},
      {"pays only the wallet",
       [](TestWallet& w) {
         auto to_self =
             bitcoin::address_from_script(w.script(chain::Keychain::External, 5), NetworkKind::Signet);
         return pay_and_record(w, 40'000, 5, to_self->c_str());
       },
       10, REPLACE_NOTHING_PAID},
      {"its change already spent",
       [](TestWallet& w) {
         const bitcoin::Hash256 first = pay_and_record(w, 80'000, 5);
         pay_and_record(w, 5'000, 5);  // the first payment's change is the only coin left
         return first;
       },
       10, REPLACE_OUTPUTS_SPENT},
      {"a fee rate of 0", [](TestWallet& w) { return pay_and_record(w, 40'000, 5); }, 0, FEE_RATE_ZERO},
      {"a fee rate whose sat/kwu overflows", [](TestWallet& w) { return pay_and_record(w, 40'000, 5); },
       73'786'976'294'838'207ull, FEE_RATE_OUT_OF_RANGE},
      {"the same rate", [](TestWallet& w) { return pay_and_record(w, 40'000, 5); }, 5,
       "the new fee rate must be at least 6 sat/vB"},
      {"more than the wallet holds", [](TestWallet& w) { return pay_and_record(w, 40'000, 5); }, 1'000,
       "Insufficient funds: 100000 sat available of …"},
      {"a fee rate above 25 000 sat/vB", [](TestWallet& w) { return pay_and_record(w, 40'000, 5); }, 25'001,
       "Insufficient funds: …"},
  };
  for (const auto& c : cases) {
    TestWallet w(NetworkKind::Signet);
    w.receive_confirmed({100'000});
    const bitcoin::Hash256 txid = c.original(w);
    const std::size_t txs_before = w.chain().transactions().size();
    auto r = speed_up(w, txid, c.rate);
    ASSERT_FALSE(r) << c.name;
    expect_error_message(r.error().message, c.error, c.name);
    EXPECT_EQ(w.chain().transactions().size(), txs_before) << c.name;
  }
}

TEST(Replacement, TheFeeGuardOfPaymentsHolds) {
  TestWallet w(NetworkKind::Signet);
  w.receive_confirmed({100'000'000});
  const bitcoin::Hash256 txid = pay_and_record(w, 40'000, 5);
  const bitcoin::Transaction original = *w.chain().graph().get_tx(txid);
  auto refused = speed_up(w, txid, 25'001);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message.starts_with("An absurdly high fee rate of "))
      << refused.error().message;
  auto r = speed_up(w, txid, 24'000);
  ASSERT_TRUE(r) << r.error().message;
  expect_node_accepts(*r, w, original, replaceable_payment(w.chain(), txid)->fee, 24'000);
}

}  // namespace
}  // namespace wallet
