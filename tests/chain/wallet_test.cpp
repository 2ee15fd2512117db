/*
 * Feeds a wallet with updates and single unconfirmed transactions, then reads back its graph,
 * balance, keychains and transaction list. Updates gather a chain, transactions, anchors, seen
 * times, previous outputs and used indexes, and apply_update takes them whole or not at all. The
 * refusal tests therefore check both the error text and that the state from before is still there.
 * Amounts are in satoshis, and the last tests push sums past the 21 million BTC supply and past
 * what 64 bits can hold.
 */
#include "chain/wallet.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "chain/genesis.h"
#include "chain/history.h"
#include "named_transactions.h"

namespace chain {
namespace {

using namespace chain::testing;
using bitcoin::NetworkKind;

TEST(Wallet, UpdateStoppedWhileItIsJudgedChangesNothing) {
  // Enough unconfirmed transactions for the stop check to be asked again
  // after the first look.
  Update update;
  // Each transaction spends a different coin, so none conflicts with another and all 1 000 count:
  // 1 000 × 1 000 sats gives the 1 000 000 expected at the end.
  for (int n = 0; n < 1'000; ++n) {
    auto t = tx().spends(outside_coin("coin " + std::to_string(n))).pays(wallet_script(EXT, 0), 1'000);
    // The id has to be taken before the next line moves the transaction away.
    update.seen_times[id(t)] = 100;
    update.transactions.push_back(std::move(t));
  }
  int looks = 0;
  const StopCheck stop_on_second_look = [&]() -> talvo::Result<void> {
    // The first look passes and the second fails, so the stop lands after judging has begun. The
    // message must come back unchanged as the error of apply_update.
    if (++looks == 2) return talvo::fail("cancelled");
    return {};
  };
  Wallet wallet = new_wallet();
  auto applied = wallet.apply_update(update, stop_on_second_look);
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().message, "cancelled");
  EXPECT_EQ(wallet.graph().size(), 0u);
  EXPECT_TRUE(wallet.canonical().txs.empty());
  // Not stopped, the same update is whole.
  ASSERT_TRUE(wallet.apply_update(update, [] { return talvo::Result<void>{}; }));
  EXPECT_EQ(wallet.canonical().txs.size(), 1'000u);
  EXPECT_EQ(wallet.balance().untrusted_pending, 1'000'000u);
}

// The balance is read between the two changes on purpose: a view kept from the first read and not
// renewed would still say 50 000 instead of 50 000 + 20 000. The copy is taken before either
// change and must stay empty.
TEST(Wallet, KeptViewFollowsEachChangeAndNotACopys) {
  const auto txs = named_txs();
  Wallet wallet = new_wallet();
  const Wallet before = wallet;
  wallet.insert_unconfirmed(txs.at("fund"), 100);
  EXPECT_EQ(wallet.balance().untrusted_pending, 50'000u);
  EXPECT_TRUE(before.canonical().txs.empty());
  Update update;
  update.transactions = {txs.at("fund2")};
  update.seen_times[id(txs.at("fund2"))] = 200;
  ASSERT_TRUE(wallet.apply_update(update));
  EXPECT_EQ(wallet.balance().untrusted_pending, 70'000u);
  EXPECT_EQ(wallet.transactions().size(), 2u);
}

TEST(Wallet, RefusedUpdateChangesNothing) {
  const auto txs = named_txs();
  Wallet wallet = new_wallet();
  Update good;
  good.chain = chain_of({{1, "A"}, {2, "B"}});
  good.transactions = {txs.at("fund")};
  good.anchors[id(txs.at("fund"))] = {block(1, "A"), 1};
  ASSERT_TRUE(wallet.apply_update(good));

  // Everything here except the chain could be taken on its own, so a wallet that applied the parts
  // one by one would keep some of them. Block X at 5 shares nothing with the wallet's chain, whose
  // tip is at 2, hence the height in the error.
  Update unconnected;
  unconnected.chain = *CheckPoint::from_blocks({block(5, "X")});
  unconnected.transactions = {txs.at("fund2")};
  unconnected.seen_times[id(txs.at("fund2"))] = 5;
  unconnected.last_used_index[EXT] = 1;
  auto refused = wallet.apply_update(unconnected);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "introduced chain cannot connect with the original chain, try include height 2");
  EXPECT_EQ(wallet.tip_height(), 2u);
  EXPECT_EQ(wallet.graph().size(), 1u);
  EXPECT_EQ(wallet.balance(), (Balance{.confirmed = 50'000}));
  // Still unset although fund pays ext/0: a payment marks an index as used but does not reveal it.
  EXPECT_FALSE(wallet.keychains().last_revealed(EXT));

  // A claimed index needs a transaction in support. Taken at its word, this one would have the
  // wallet derive a million scripts.
  Update lying;
  lying.last_used_index[EXT] = 1'000'000;
  auto refused_index = wallet.apply_update(lying);
  ASSERT_FALSE(refused_index);
  EXPECT_EQ(refused_index.error().message,
            "update names receive index 1000000 as used, but no transaction pays to it");
}

TEST(Wallet, UsedIndexesRevealAndLookaheadRecognisesNextAddresses) {
  Wallet wallet = new_wallet();
  // Nothing revealed: indexes 0..24 are watched, 25 is not.
  EXPECT_TRUE(wallet.keychains().lookup(wallet_script(EXT, 24)));
  // The lookahead is 25 scripts past the last revealed index, or 0 to 24 when none is revealed.
  EXPECT_FALSE(wallet.keychains().lookup(wallet_script(EXT, 25)));

  Update update;
  const bitcoin::Transaction far = tx().spends(outside_coin("far")).pays(wallet_script(EXT, 30), 7);
  update.transactions = {far};
  update.seen_times[id(far)] = 1;
  // Index 30 lies outside the watched range, so the wallet could not recognise the payment by
  // itself. The update names the index, and the transaction paying to it bears the claim out.
  update.last_used_index[EXT] = 30;
  ASSERT_TRUE(wallet.apply_update(update));
  EXPECT_EQ(wallet.keychains().last_revealed(EXT), 30u);
  EXPECT_EQ(wallet.keychains().last_used(EXT), 30u);
  // The watched range moves with the reveal: 30 + 25 = 55.
  EXPECT_TRUE(wallet.keychains().lookup(wallet_script(EXT, 55)));
  EXPECT_FALSE(wallet.keychains().lookup(wallet_script(EXT, 56)));
  EXPECT_EQ(wallet.balance().untrusted_pending, 7u);

  // Index 0 was never paid: it is the next unused receive address.
  EXPECT_EQ(wallet.next_unused(EXT).first, 0u);
  // Unlike next_unused, reveal_next ignores gaps and continues after the highest revealed index.
  EXPECT_EQ(wallet.reveal_next(EXT).first, 31u);
}

TEST(Wallet, NextUnusedChangeMovesOnOnceItIsPaid) {
  Wallet wallet = new_wallet();
  EXPECT_EQ(wallet.reveal_next(INT).first, 0u);
  // Asking again does not move on; only a payment to index 0 does, and the next request then
  // reveals index 1.
  EXPECT_EQ(wallet.next_unused(INT).first, 0u);
  wallet.insert_unconfirmed(tx().spends(outside_coin("x")).pays(wallet_script(INT, 0), 5), 1);
  EXPECT_EQ(wallet.next_unused(INT).first, 1u);
  EXPECT_EQ(wallet.keychains().last_revealed(INT), 1u);
}

TEST(Wallet, TransactionListShowsWhatEachMeansToTheWallet) {
  const auto txs = named_txs();
  Wallet wallet = new_wallet();
  Update update;
  update.chain = chain_of({{1, "A"}});
  update.transactions = {txs.at("fund"), txs.at("spend")};
  update.anchors[id(txs.at("fund"))] = {block(1, "A"), 1};
  update.seen_times[id(txs.at("spend"))] = 100;
  // Makes the fee of fund computable: 51 000 - 50 000 = 1 000. The coin pays a foreign script, so
  // it adds nothing to what the wallet sent.
  update.previous_outputs[outside_coin("a")] = {51'000, foreign_script("payer")};
  ASSERT_TRUE(wallet.apply_update(update));

  const auto list = wallet.transactions();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].txid, id(txs.at("fund")));
  EXPECT_EQ(list[0].received, 50'000u);
  EXPECT_EQ(list[0].sent, 0u);
  EXPECT_EQ(list[0].fee, 1'000u);
  EXPECT_TRUE(list[0].position.is_confirmed());
  // The wallet's whole coin counts as sent and the change as received; the fee is 50 000 - 30 000
  // - 19 000 = 1 000.
  EXPECT_EQ(list[1].sent, 50'000u);
  EXPECT_EQ(list[1].received, 19'000u);
  EXPECT_EQ(list[1].fee, 1'000u);
  EXPECT_EQ(list[1].position.last_seen, 100u);
}

TEST(Wallet, FullScanRequestIsASnapshotUsableElsewhere) {
  Wallet wallet = new_wallet();
  FullScanRequest request = wallet.full_scan_request();
  EXPECT_EQ(request.chain_tip.block_id(), genesis_block(NetworkKind::Signet));
  // Index 40 is beyond the 25 watched scripts, so the request must be able to derive scripts and
  // not just list the known ones.
  EXPECT_EQ(request.scripts(EXT)(40), wallet_script(EXT, 40));
  EXPECT_EQ(request.scripts(INT)(0), wallet_script(INT, 0));
}

TEST(Wallet, ImpossibleAmountsAreRefused) {
  Wallet wallet(bitcoin::NetworkKind::Signet, script_source(Keychain::External),
                script_source(Keychain::Internal));
  // Each output is below the limit of 2.1 × 10^15 sats, but together they make 2.2 × 10^15, so it
  // is the sum that gets refused.
  Update too_much;
  too_much.transactions = {tx().spends(outside_coin("a"))
                               .pays(wallet_script(Keychain::External, 0), 2'000'000'000'000'000)
                               .pays(wallet_script(Keychain::External, 1), 200'000'000'000'000)};
  auto refused = wallet.apply_update(too_much);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "update holds a transaction paying more than 21 000 000 BTC");

  Update prevout;
  // A previous output is checked even when no transaction in the update spends it.
  prevout.previous_outputs[outside_coin("b")] = {UINT64_MAX, foreign_script("x")};
  ASSERT_FALSE(wallet.apply_update(prevout));
  EXPECT_EQ(wallet.graph().size(), 0u);
}

// Each payment within the supply, but together more than there is: 8 785
// payments of 21 million BTC wrap 64 bits and would show a small balance.
TEST(Wallet, BalanceBeyondTheSupplyIsRefused) {
  // 8 785 × 2.1 × 10^15 exceeds 2^64 and wraps to about 1.76 × 10^15, which is below the limit.
  // Checking only the final sum would let it through, so the limit has to hold while adding up.
  struct Case {
    const char* name;
    std::size_t payments;
    std::uint64_t each;
    bool accepted;
  } cases[] = {
      {"two halves of 20 million BTC", 2, 1'000'000'000'000'000, true},
      {"two of 15 million BTC", 2, 1'500'000'000'000'000, false},
      {"enough of 21 million BTC to wrap", 8'785, MAX_MONEY, false},
  };
  for (const auto& c : cases) {
    Wallet wallet(bitcoin::NetworkKind::Signet, script_source(Keychain::External),
                  script_source(Keychain::Internal));
    Update update;
    for (std::size_t i = 0; i < c.payments; ++i) {
      update.transactions.push_back(tx().spends(outside_coin("coin " + std::to_string(i)))
                                        .pays(wallet_script(Keychain::External, 0), c.each));
      update.seen_times[bitcoin::compute_txid(update.transactions.back())] = 1'700'000'000;
    }
    auto applied = wallet.apply_update(update);
    EXPECT_EQ(applied.has_value(), c.accepted) << c.name;
    if (c.accepted) {
      EXPECT_EQ(wallet.balance().total(), c.payments * c.each) << c.name;
    } else {
      EXPECT_EQ(applied.error().message, "the wallet's coins would add up to more than 21 000 000 BTC")
          << c.name;
      EXPECT_EQ(wallet.graph().size(), 0u) << c.name;
    }
  }
}

// Outputs the wallet spends, each within the supply, adding up past it in one
// transaction: 4 400 of 21 million BTC pass 2^63 and would wrap what it sent.
TEST(Wallet, SpendingBeyondTheSupplyIsRefused) {
  // The first case adds up to exactly 21 million BTC, which is still accepted. The last reaches
  // about 9.24 × 10^18, just over 2^63 (about 9.22 × 10^18), too much for the signed net amount of
  // a history row.
  struct Case {
    const char* name;
    std::size_t inputs;
    std::uint64_t each;
    bool accepted;
  } cases[] = {
      {"two halves of 21 million BTC", 2, MAX_MONEY / 2, true},
      {"two of 15 million BTC", 2, 1'500'000'000'000'000, false},
      {"enough of 21 million BTC to pass 2^63", 4'400, MAX_MONEY, false},
  };
  for (const auto& c : cases) {
    Wallet wallet(bitcoin::NetworkKind::Signet, script_source(Keychain::External),
                  script_source(Keychain::Internal));
    Update update;
    auto spender = tx();
    for (std::size_t i = 0; i < c.inputs; ++i) {
      const auto coin = outside_coin("coin " + std::to_string(i));
      // The coins must pay a wallet script, or spending them would not count as sent by the
      // wallet.
      update.previous_outputs[coin] = {c.each, wallet_script(Keychain::External, 0)};
      spender.spends(coin);
    }
    update.transactions = {spender.pays(foreign_script("shop"), 1'000)};
    update.seen_times[bitcoin::compute_txid(update.transactions.back())] = 1'700'000'000;
    auto applied = wallet.apply_update(update);
    EXPECT_EQ(applied.has_value(), c.accepted) << c.name;
    if (c.accepted) {
      const auto rows = wallet_history(wallet);
      ASSERT_EQ(rows.size(), 1u) << c.name;
      // Nothing returns to the wallet, so the net is the full input sum; the shop's 1 000 is
      // already part of it.
      EXPECT_EQ(rows[0].net_sats, -static_cast<std::int64_t>(c.inputs * c.each)) << c.name;
    } else {
      EXPECT_EQ(applied.error().message, "update holds a transaction spending more than 21 000 000 BTC")
          << c.name;
      EXPECT_EQ(wallet.graph().size(), 0u) << c.name;
    }
  }
}

}  // namespace
}  // namespace chain
