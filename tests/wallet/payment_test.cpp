/*
 * Pays from test wallets loaded with made-up confirmed coins and checks what comes back, either a
 * signed transaction or the exact text of a refusal. Coins enter through receive_confirmed or a
 * chain update, build_signed_payment picks inputs and signs them, and record_payment puts the
 * result into the wallet so that balances and the next payment see it. Random choices come from a
 * fixed seed, which makes a run repeatable. Built payments are compared with the wallet's own
 * transaction graph and also handed to a separate oracle.
 */
#include "wallet/payment.h"

#include <gtest/gtest.h>

#include <string>

#include "bitcoin/address.h"
#include "platform/white_space.h"
#include "wallet/lifecycle.h"
#include "wallet/sync_summary.h"
#include "wallet_builders.h"

namespace wallet {
namespace {

using bitcoin::NetworkKind;
using network::BackendKind;
using testing::expect_error_message;
using testing::seeded_random;
using testing::TestWallet;

const char* SIGNET_P2WPKH = "tb1qcrh3yqn4nlleplcez2yndq2ry8h9ncg3qh7n54";
const char* MAINNET_P2WPKH = "bc1qvyq0cc6rahyvsazfdje0twl7ez82ndmuac2lhv";

// Coin selection draws random numbers, so a fixed seed makes a failing case fail the same way on
// the next run.
PaymentOptions seeded(std::uint64_t seed = 3) { return {.random = seeded_random(seed)}; }

// Signs with the wallet's own keys and does not record the result, so the wallet still counts its
// coins as unspent afterwards.
talvo::Result<SignedPayment> pay(TestWallet& w, std::string_view to, std::uint64_t amount, std::uint64_t rate,
                                 std::uint64_t seed = 3) {
  return build_signed_payment(w.chain(), w.keys(), to, amount, rate, seeded(seed));
}

// One output pays exactly the amount to the recipient; any other output is
// change to the wallet's internal keychain; every input signals RBF; the lock
// time is the tip; the fee is inputs minus outputs.
void expect_payment_shape(const SignedPayment& p, TestWallet& w, const bitcoin::Bytes& recipient,
                          std::uint64_t amount) {
  const auto& tx = p.transaction;
  int to_recipient = 0;
  int change = 0;
  std::uint64_t out_total = 0;
  for (const auto& out : tx.outputs) {
    out_total += out.value;
    // Script and value must both match. An output to the recipient with another value falls
    // through to the change branch, where the keychain lookup fails unless the wallet owns that
    // script.
    if (out.script_pubkey == recipient && out.value == amount) {
      ++to_recipient;
    } else {
      auto owner = w.chain().keychains().lookup(out.script_pubkey);
      // A failed ASSERT leaves this helper but not the test that called it, so the dereference
      // below is protected while the caller carries on.
      ASSERT_TRUE(owner) << "an output that is neither payment nor change";
      EXPECT_EQ(owner->keychain, chain::Keychain::Internal);
      ++change;
    }
  }
  EXPECT_EQ(to_recipient, 1);
  // Zero change outputs is valid too: a remainder too small to be worth an output goes to the fee.
  EXPECT_LE(change, 1);
  std::uint64_t in_total = 0;
  for (const auto& in : tx.inputs) {
    // 0xFFFFFFFD is the highest sequence that signals replaceability, and being below 0xFFFFFFFF
    // it also keeps the lock time in force.
    EXPECT_EQ(in.sequence, 0xFFFFFFFDu);
    // The graph must know the transaction that made the coin, since an input carries no value of
    // its own.
    in_total += w.chain().graph().get_txout(in.prevout)->value;
  }
  EXPECT_EQ(p.fee, in_total - out_total);
  EXPECT_EQ(tx.lock_time, w.chain().tip_height());
  testing::expect_fully_signed(tx, w.chain());
  testing::expect_oracle_accepts_payment(p, w.chain(), recipient, amount);
}

// Signet shares its address prefixes with the other test networks, which is why base58 addresses
// starting with m or 2 are taken there. The last cases cover white space around a pasted address,
// including a no-break space.
TEST(Payment, RecipientMustBelongToTheWalletsNetwork) {
  const struct {
    const char* name;
    NetworkKind network;
    std::string recipient;
    bool accepted;
  } cases[] = {
      {"signet takes tb1q", NetworkKind::Signet, SIGNET_P2WPKH, true},
      {"signet takes tb1p", NetworkKind::Signet,
       "tb1p35n52jy6xkm4wd905tdy8qtagrn73kqdz73xe4zxpvq9t3fp50aqk3s6gz", true},
      {"signet takes test-network P2PKH", NetworkKind::Signet, "mzK2FFDEhxqHcmrJw1ysqFkVyhUULo45hZ", true},
      {"signet takes test-network P2SH", NetworkKind::Signet, "2NC2hEhe28ULKAJkW5MjZ3jtTMJdvXmByvK", true},
      {"signet refuses bc1q", NetworkKind::Signet, MAINNET_P2WPKH, false},
      {"signet refuses mainnet P2PKH", NetworkKind::Signet, "1FsSia9rv4NeEwvJ2GvXrX7LyxYspbN2mo", false},
      {"mainnet takes bc1q", NetworkKind::Bitcoin, MAINNET_P2WPKH, true},
      {"mainnet takes bc1p", NetworkKind::Bitcoin,
       "bc1p83n3au0rjylefxq2nc2xh2y4jzz4pm6zxj4mw5pagdjjr2a9f36s6jjnnu", true},
      {"mainnet takes P2SH", NetworkKind::Bitcoin, "36j4NfKv6Akva9amjWrLG6MuSQym1GuEmm", true},
      {"mainnet refuses tb1q", NetworkKind::Bitcoin, SIGNET_P2WPKH, false},
      {"mainnet refuses tb1p", NetworkKind::Bitcoin,
       "tb1p35n52jy6xkm4wd905tdy8qtagrn73kqdz73xe4zxpvq9t3fp50aqk3s6gz", false},
      {"mainnet refuses test-network P2PKH", NetworkKind::Bitcoin, "mzK2FFDEhxqHcmrJw1ysqFkVyhUULo45hZ",
       false},
      {"spaces around", NetworkKind::Signet, std::string("  ") + SIGNET_P2WPKH + "  ", true},
      {"trailing line break", NetworkKind::Signet, std::string(SIGNET_P2WPKH) + "\n", true},
      {"no-break space and tab", NetworkKind::Signet, "\u00a0\t" + std::string(SIGNET_P2WPKH) + "\r\n", true},
      {"not an address", NetworkKind::Signet, "hello", false},
  };
  for (const auto& c : cases) {
    TestWallet w(c.network);
    // One coin of 1 000 000 sat covers 50 000 plus the fee, so a refusal here can come from the
    // address and not from a lack of funds.
    w.receive_confirmed({1'000'000});
    auto p = pay(w, c.recipient, 50'000, 2);
    if (c.accepted) {
      ASSERT_TRUE(p) << c.name << ": " << p.error().message;
      // Trimmed as the payment is expected to trim it, because the script is needed here to find
      // the recipient's output.
      const auto script = bitcoin::parse_address(platform::trim_white_space(c.recipient), c.network);
      expect_payment_shape(*p, w, *script, 50'000);
    } else {
      ASSERT_FALSE(p) << c.name;
      // Exactly the address library's text, whatever it is.
      EXPECT_EQ(p.error().message,
                bitcoin::parse_address(platform::trim_white_space(c.recipient), c.network).error().message)
          << c.name;
    }
  }
}

// A case breaks several rules at once to show which check comes first: amount 0, rate 0 and a bad
// address together must report the amount. In the shortfall texts the needed sum includes the fee:
// without coins, 42 vB at 2 sat/vB is 84, giving 50 084; with two inputs, 178 vB at 1 sat/vB gives
// 50 178. The dust case pays 293 sat, one below the 294 sat limit of a P2WPKH output, and the 0 in
// its text is the output's index.
TEST(Payment, ChecksRunInOrderWithTheirTexts) {
  const struct {
    const char* name;
    std::vector<std::uint64_t> coins;
    std::string recipient;
    std::uint64_t amount;
    // In sat/vB. One sat/vB is 250 sat/kwu, so 73 786 976 294 838 206 becomes 18 446 744 073 709
    // 551 500 and still fits 64 bits, while one more gives 18 446 744 073 709 551 750, above the
    // maximum of 18 446 744 073 709 551 615.
    std::uint64_t rate;
    std::string error;  // the text, or its start when it ends in "…"
  } cases[] = {
      {"zero amount before anything else", {}, "nonsense", 0, 0, "amount must be greater than zero"},
      {"zero fee rate before the address", {}, "nonsense", 1000, 0, "fee rate must be at least 1 sat/vB"},
      {"fee rate whose sat/kwu overflows",
       {1'000'000},
       SIGNET_P2WPKH,
       1000,
       73'786'976'294'838'207ull,
       "fee rate is outside the supported range"},
      {"largest fee rate that fits fails in the builder",
       {1'000'000},
       SIGNET_P2WPKH,
       1000,
       73'786'976'294'838'206ull,
       "Insufficient funds: 1000000 sat available of …"},
      {"a wallet without coins",
       {},
       SIGNET_P2WPKH,
       50'000,
       2,
       "Insufficient funds: 0 sat available of 50084 sat needed"},
      {"more than the wallet holds",
       {30'000, 10'000},
       SIGNET_P2WPKH,
       50'000,
       1,
       "Insufficient funds: 40000 sat available of 50178 sat needed"},
      {"a dust payment", {1'000'000}, SIGNET_P2WPKH, 293, 1, "Output below the dust limit: 0"},
      {"a fee rate above 25 000 sat/vB the wallet can pay",
       {100'000'000},
       SIGNET_P2WPKH,
       50'000,
       30'000,
       "An absurdly high fee rate of …"},
  };
  for (const auto& c : cases) {
    TestWallet w(NetworkKind::Signet);
    w.receive_confirmed(c.coins);
    auto p = pay(w, c.recipient, c.amount, c.rate);
    ASSERT_FALSE(p) << c.name;
    expect_error_message(p.error().message, c.error, c.name);
  }
}

// The coin is large because the fee is: about 141 vB at 24 000 sat/vB comes to some 3.4 million
// sat.
TEST(Payment, JustBelowTheFeeGuardPasses) {
  TestWallet w(NetworkKind::Signet);
  w.receive_confirmed({100'000'000});
  auto p = pay(w, SIGNET_P2WPKH, 50'000, 24'000);
  ASSERT_TRUE(p) << p.error().message;
  testing::expect_oracle_accepts_payment(*p, w.chain(),
                                         *bitcoin::parse_address(SIGNET_P2WPKH, NetworkKind::Signet), 50'000);
  const auto vsize = bitcoin::transaction_vsize(p->transaction);
  // For 141 vB the lower bound is 140 times 24 000, or 3 360 000 sat.
  EXPECT_GE(p->fee, 24'000 * vsize - 24'000);  // the estimate may round a byte
  // Fee times 1000 over weight is the rate in sat/kwu, the unit of the limit; 24 000 sat/vB is 6
  // 000 000 sat/kwu.
  EXPECT_LE(p->fee * 1000 / bitcoin::transaction_weight(p->transaction), MAX_FEE_RATE_SAT_PER_KWU);
}

TEST(Payment, ProducedTransactionsHaveTheRequiredShape) {
  const struct {
    const char* name;
    std::vector<std::uint64_t> coins;
    std::uint64_t amount;
    std::uint64_t rate;
    // The exact coin is 50 178 sat: 50 000 paid, 110 for a transaction of 110 vB at 1 sat/vB, and
    // 68 left over. That is below the dust limit, so it joins the fee and one output remains.
    std::size_t outputs;
  } cases[] = {
      {"one coin, change back", {1'000'000}, 250'000, 3, 2},
      {"several coins needed", {60'000, 70'000, 80'000, 90'000}, 200'000, 5, 2},
      {"exact coin, no change", {50'000 + 110 + 68}, 50'000, 1, 1},
      {"many small coins", std::vector<std::uint64_t>(40, 10'000), 300'000, 2, 2},
  };
  for (const auto& c : cases) {
    for (std::uint64_t seed : {1, 2}) {
      // A new wallet for each seed, so both seeds choose from the same coins.
      TestWallet w(NetworkKind::Signet);
      w.receive_confirmed(c.coins);
      auto p = pay(w, SIGNET_P2WPKH, c.amount, c.rate, seed);
      ASSERT_TRUE(p) << c.name << ": " << p.error().message;
      EXPECT_EQ(p->transaction.outputs.size(), c.outputs) << c.name;
      const auto recipient = *bitcoin::parse_address(SIGNET_P2WPKH, NetworkKind::Signet);
      expect_payment_shape(*p, w, recipient, c.amount);
      // Paid at least the rate asked for.
      EXPECT_GE(p->fee, c.rate * bitcoin::transaction_vsize(p->transaction)) << c.name;
    }
  }
}

TEST(Payment, KeysThatDoNotMatchLeaveTheTransactionUnsigned) {
  TestWallet w(NetworkKind::Signet);
  w.receive_confirmed({1'000'000});
  // The second argument gives this wallet different keys, so its signatures cannot satisfy the
  // scripts of the coins in w.
  TestWallet stranger(NetworkKind::Signet, 99);
  auto p = build_signed_payment(w.chain(), stranger.keys(), SIGNET_P2WPKH, 50'000, 2, seeded());
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().message, "transaction could not be fully signed");

  // A lookup that fails outright must surface its own error text, not the general one about an
  // unsigned transaction.
  KeyLookup failing = [](chain::Keychain, std::uint32_t) -> talvo::Result<bitcoin::PrivateKey> {
    return talvo::fail("key derivation failed");
  };
  auto q = build_signed_payment(w.chain(), failing, SIGNET_P2WPKH, 50'000, 2, seeded());
  ASSERT_FALSE(q);
  EXPECT_EQ(q.error().message, "key derivation failed");
}

TEST(Payment, RecordedPaymentCountsItsChangeAsTrustedPending) {
  TestWallet w(NetworkKind::Signet);
  w.receive_confirmed({1'000'000});
  const SyncSummary before = summarize_wallet(w.chain(), BackendKind::Esplora, "https://x/api");
  EXPECT_EQ(before.confirmed, 1'000'000u);
  EXPECT_EQ(before.tx_count, 1u);

  auto p = pay(w, SIGNET_P2WPKH, 250'000, 3);
  ASSERT_TRUE(p);
  const auto recipient = *bitcoin::parse_address(SIGNET_P2WPKH, NetworkKind::Signet);
  testing::expect_oracle_accepts_payment(*p, w.chain(), recipient, 250'000);
  record_payment(w.chain(), p->transaction, 1'700'000'500);
  const SyncSummary after = summarize_wallet(w.chain(), BackendKind::Esplora, "https://x/api");
  // The single confirmed coin is now spent, and what is left of it is unconfirmed change.
  EXPECT_EQ(after.confirmed, 0u);
  // With a fee of 423 sat (141 vB at 3 sat/vB) this would be 749 577.
  EXPECT_EQ(after.trusted_pending, 1'000'000u - 250'000u - p->fee);
  EXPECT_EQ(after.untrusted_pending, 0u);
  EXPECT_EQ(after.total, after.trusted_pending);
  EXPECT_EQ(after.tx_count, 2u);

  // The change address is used now: the next payment's change goes elsewhere.
  auto next = pay(w, SIGNET_P2WPKH, 100'000, 3);
  // The change just recorded is the one coin left, so this payment also shows that the wallet's
  // own unconfirmed change can be spent.
  ASSERT_TRUE(next) << next.error().message;
  testing::expect_oracle_accepts_payment(*next, w.chain(), recipient, 100'000);
  for (const auto& out : next->transaction.outputs) {
    auto owner = w.chain().keychains().lookup(out.script_pubkey);
    // The recipient's script has no owner in this wallet, so the index check applies to the change
    // alone. Index 0 went to the first payment.
    if (owner) {
      EXPECT_EQ(owner->index, 1u);
    }
  }
}

// The open wallet's road: built from a phrase, first addresses revealed, a
// coin received, a payment signed with its own keys and recorded.
TEST(Payment, LoadedWalletPaysWithItsOwnKeys) {
  auto phrase = bitcoin::parse_mnemonic(
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
  ASSERT_TRUE(phrase) << phrase.error().message;
  auto loaded = build_wallet(*phrase, NetworkKind::Bitcoin);
  ASSERT_TRUE(loaded) << loaded.error().message;
  // Revealed before the coin arrives, since the funding output below pays to the receive address
  // and the end of the test looks for the change address.
  const auto first = reveal_first_addresses(*loaded);

  chain::Update update;
  update.chain =
      *chain::CheckPoint::from_blocks({chain::genesis_block(NetworkKind::Bitcoin), testing::block(800'000)});
  bitcoin::Transaction funding;
  // The spent outpoint is a hash of a plain word, a transaction the wallet does not hold, so the
  // coin comes from outside.
  funding.inputs.push_back({{bitcoin::sha256(bitcoin::as_bytes("exchange")), 0}, {}, 0xFFFFFFFF, {}});
  funding.outputs.push_back({400'000, *bitcoin::parse_address(first.receive, NetworkKind::Bitcoin)});
  // The txid covers inputs and outputs, so the funding transaction must be complete before this
  // line. The anchor names the same block 800 000 as the checkpoint above, which is what makes the
  // coin confirmed.
  update.anchors[bitcoin::compute_txid(funding)] = {testing::block(800'000), 1'700'000'000};
  update.transactions.push_back(funding);
  ASSERT_TRUE(loaded->chain.apply_update(update));

  auto p = build_signed_payment(*loaded, MAINNET_P2WPKH, 150'000, 4, seeded());
  ASSERT_TRUE(p) << p.error().message;
  const auto recipient = *bitcoin::parse_address(MAINNET_P2WPKH, NetworkKind::Bitcoin);
  testing::expect_fully_signed(p->transaction, loaded->chain);
  testing::expect_oracle_accepts_payment(*p, loaded->chain, recipient, 150'000);
  // The change goes to the change address revealed first.
  bool change_to_first = false;
  for (const auto& out : p->transaction.outputs) {
    // Collected over the outputs with |= so that the test does not depend on where the change
    // stands.
    change_to_first |= out.script_pubkey == *bitcoin::parse_address(first.change, NetworkKind::Bitcoin);
  }
  EXPECT_TRUE(change_to_first);

  record_payment(*loaded, p->transaction, 1'700'000'900);
  const auto summary = summarize_wallet(*loaded, BackendKind::Electrum, "ssl://example:50002");
  EXPECT_EQ(summary.kind, BackendKind::Electrum);
  // At 141 vB and 4 sat/vB the fee is 564 sat, which would leave 249 436.
  EXPECT_EQ(summary.trusted_pending, 400'000 - 150'000 - p->fee);
  EXPECT_EQ(summary.tx_count, 2u);
}

}  // namespace
}  // namespace wallet
