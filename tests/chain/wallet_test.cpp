#include "chain/wallet.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "chain/genesis.h"
#include "chain/history.h"
#include "chain_builders.h"

namespace chain {
namespace {

using namespace chain::testing;
using bitcoin::NetworkKind;

constexpr Keychain EXT = Keychain::External;
constexpr Keychain INT = Keychain::Internal;

// The transactions the cases talk about.
//   fund         outside coin -> ext/0 50 000
//   fund2        outside coin -> ext/1 20 000
//   spend        fund:0 -> someone 30 000 + change int/0 19 000
//   double       fund:0 -> someone 40 000 (conflicts with spend)
//   spend_child  spend:1 -> ext/2 18 000
//   coinbase     coinbase -> ext/3 50 BTC
std::map<std::string, bitcoin::Transaction> named_txs() {
  std::map<std::string, bitcoin::Transaction> t;
  t["fund"] = tx().spends(outside_coin("a")).pays(wallet_script(EXT, 0), 50'000);
  t["fund2"] = tx().spends(outside_coin("b")).pays(wallet_script(EXT, 1), 20'000);
  t["spend"] = tx().spends(t["fund"], 0).pays(foreign_script("shop"), 30'000).pays(wallet_script(INT, 0), 19'000);
  t["double"] = tx().spends(t["fund"], 0).pays(foreign_script("other shop"), 40'000);
  t["spend_child"] = tx().spends(t["spend"], 1).pays(wallet_script(EXT, 2), 18'000);
  t["coinbase"] = tx().coinbase().pays(wallet_script(EXT, 3), 5'000'000'000);
  // Two parents spending one coin, and a child of both.
  t["parent1"] = tx().spends(outside_coin("x")).pays(wallet_script(EXT, 4), 1'000);
  t["parent2"] = tx().spends(outside_coin("x")).pays(wallet_script(EXT, 5), 2'000);
  t["child_of_both"] = tx().spends(t["parent1"], 0).spends(t["parent2"], 0).pays(wallet_script(EXT, 6), 2'500);
  // A chain whose second link spends the first link's own coin again.
  t["link1"] = tx().spends(outside_coin("y")).pays(wallet_script(EXT, 7), 3'000);
  t["link2"] = tx().spends(t["link1"], 0).spends(outside_coin("y")).pays(wallet_script(EXT, 8), 2'900);
  t["link3"] = tx().spends(t["link2"], 0).pays(wallet_script(EXT, 9), 2'800);
  // One transaction spending one coin twice.
  t["twice"] = tx().spends(outside_coin("z")).spends(outside_coin("z")).pays(wallet_script(EXT, 10), 4'000);
  return t;
}

Wallet new_wallet() {
  return Wallet(NetworkKind::Signet, script_source(EXT), script_source(INT));
}

// Heights above the genesis block, each named.
using Blocks = std::vector<std::pair<std::uint32_t, std::string>>;

CheckPoint chain_of(const Blocks& blocks) {
  std::vector<BlockId> ids{genesis_block(NetworkKind::Signet)};
  for (const auto& [height, name] : blocks) ids.push_back(block(height, name));
  return *CheckPoint::from_blocks(ids);
}

struct Event {
  std::string tx;
  std::optional<BlockId> confirmed_in = {};
  std::optional<std::uint64_t> seen = {};
};

struct CanonicalCase {
  const char* name;
  Blocks chain;
  std::vector<Event> events;
  std::set<std::string> canonical;
  Balance balance;
  std::optional<Blocks> later_chain = {};  // a second update with only a chain
};

TEST(CanonicalView, Cases) {
  const auto A1 = block(1, "A"), A2 = block(2, "A");
  const CanonicalCase cases[] = {
      {"confirmed payment is confirmed balance", {{1, "A"}}, {{"fund", A1}}, {"fund"},
       {.confirmed = 50'000}},
      {"unconfirmed payment from others is untrusted", {}, {{"fund", {}, 100}}, {"fund"},
       {.untrusted_pending = 50'000}},
      {"unconfirmed change is trusted", {{1, "A"}}, {{"fund", A1}, {"spend", {}, 100}},
       {"fund", "spend"}, {.trusted_pending = 19'000}},
      {"unconfirmed conflict: the later seen wins", {{1, "A"}},
       {{"fund", A1}, {"spend", {}, 100}, {"double", {}, 200}}, {"fund", "double"}, {}},
      {"a confirmed spend beats a later-seen conflict", {{1, "A"}, {2, "A"}},
       {{"fund", A1}, {"spend", A2}, {"double", {}, 999}}, {"fund", "spend"},
       {.confirmed = 19'000}},
      {"the descendant of a losing transaction is out", {{1, "A"}},
       {{"fund", A1}, {"spend", {}, 100}, {"spend_child", {}, 150}, {"double", {}, 300}},
       {"fund", "double"}, {}},
      {"a child seen later carries its parent past a conflict", {{1, "A"}},
       {{"fund", A1}, {"spend", {}, 100}, {"double", {}, 200}, {"spend_child", {}, 300}},
       {"fund", "spend", "spend_child"}, {.untrusted_pending = 18'000}},
      {"an anchor in a block the chain does not hold counts for nothing", {{1, "A"}},
       {{"fund", block(1, "elsewhere")}}, {}, {}},
      {"a confirmed transaction dropped by a reorganisation is gone", {{1, "A"}},
       {{"fund", A1}, {"fund2", A1}}, {}, {}, Blocks{{1, "A'"}, {2, "B'"}}},
      {"a dropped transaction still seen in the mempool is pending again", {{1, "A"}},
       {{"fund", A1, 50}}, {"fund"}, {.untrusted_pending = 50'000}, Blocks{{1, "A'"}, {2, "B'"}}},
      {"coinbase with 99 confirmations is immature", {{1, "A"}, {99, "T"}}, {{"coinbase", A1}},
       {"coinbase"}, {.immature = 5'000'000'000}},
      {"coinbase with 100 confirmations is spendable", {{1, "A"}, {100, "T"}},
       {{"coinbase", A1}}, {"coinbase"}, {.confirmed = 5'000'000'000}},
      {"an unseen, unanchored transaction is out", {}, {{"fund"}}, {}, {}},
      // Ancestors that spend one coin between them sink only what holds both.
      {"a child of two parents spending one coin is out; the later parent stands", {},
       {{"parent1", {}, 100}, {"parent2", {}, 200}, {"child_of_both", {}, 300}}, {"parent2"},
       {.untrusted_pending = 2'000}},
      {"a chain built on a double spend stands only below it", {},
       {{"link1", {}, 100}, {"link2", {}, 200}, {"link3", {}, 300}}, {"link1"},
       {.untrusted_pending = 3'000}},
      {"a transaction spending one coin twice is out", {}, {{"twice", {}, 100}}, {}, {}},
  };
  const auto txs = named_txs();
  std::map<bitcoin::Hash256, std::string> name_of;
  for (const auto& [name, t] : txs) name_of[id(t)] = name;

  for (const auto& c : cases) {
    Wallet wallet = new_wallet();
    Update update;
    update.chain = chain_of(c.chain);
    for (const Event& e : c.events) {
      const auto& t = txs.at(e.tx);
      update.transactions.push_back(t);
      if (e.confirmed_in) update.anchors[id(t)] = {*e.confirmed_in, 1'600'000'000};
      if (e.seen) update.seen_times[id(t)] = *e.seen;
    }
    auto applied = wallet.apply_update(update);
    ASSERT_TRUE(applied) << c.name << ": " << applied.error().message;
    if (c.later_chain) {
      Update reorg;
      reorg.chain = chain_of(*c.later_chain);
      ASSERT_TRUE(wallet.apply_update(reorg)) << c.name;
    }
    std::set<std::string> canonical;
    for (const auto& ctx : wallet.canonical().txs) canonical.insert(name_of.at(ctx.txid));
    EXPECT_EQ(canonical, c.canonical) << c.name;
    const Balance b = wallet.balance();
    EXPECT_EQ(b.confirmed, c.balance.confirmed) << c.name;
    EXPECT_EQ(b.trusted_pending, c.balance.trusted_pending) << c.name;
    EXPECT_EQ(b.untrusted_pending, c.balance.untrusted_pending) << c.name;
    EXPECT_EQ(b.immature, c.balance.immature) << c.name;
  }
}

TEST(CanonicalView, EqualSeenTimesAreSettledByTxid) {
  const auto txs = named_txs();
  const auto& spend = txs.at("spend");
  const auto& dbl = txs.at("double");
  Wallet wallet = new_wallet();
  Update update;
  update.transactions = {txs.at("fund"), spend, dbl};
  update.seen_times = {{id(txs.at("fund")), 10}, {id(spend), 100}, {id(dbl), 100}};
  ASSERT_TRUE(wallet.apply_update(update));
  const auto& view = wallet.canonical();
  const bool spend_wins = id(spend) > id(dbl);
  EXPECT_EQ(view.find(id(spend)) != nullptr, spend_wins);
  EXPECT_EQ(view.find(id(dbl)) != nullptr, !spend_wins);
}

TEST(Wallet, UpdateStoppedWhileItIsJudgedChangesNothing) {
  // Enough unconfirmed transactions for the stop check to be asked again
  // after the first look.
  Update update;
  for (int n = 0; n < 1'000; ++n) {
    auto t = tx().spends(outside_coin("coin " + std::to_string(n))).pays(wallet_script(EXT, 0), 1'000);
    update.seen_times[id(t)] = 100;
    update.transactions.push_back(std::move(t));
  }
  int looks = 0;
  const StopCheck stop_on_second_look = [&]() -> talvo::Result<void> {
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
  EXPECT_FALSE(wallet.keychains().last_revealed(EXT));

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
  EXPECT_FALSE(wallet.keychains().lookup(wallet_script(EXT, 25)));

  Update update;
  const bitcoin::Transaction far = tx().spends(outside_coin("far")).pays(wallet_script(EXT, 30), 7);
  update.transactions = {far};
  update.seen_times[id(far)] = 1;
  update.last_used_index[EXT] = 30;
  ASSERT_TRUE(wallet.apply_update(update));
  EXPECT_EQ(wallet.keychains().last_revealed(EXT), 30u);
  EXPECT_EQ(wallet.keychains().last_used(EXT), 30u);
  EXPECT_TRUE(wallet.keychains().lookup(wallet_script(EXT, 55)));
  EXPECT_FALSE(wallet.keychains().lookup(wallet_script(EXT, 56)));
  EXPECT_EQ(wallet.balance().untrusted_pending, 7u);

  // Index 0 was never paid: it is the next unused receive address.
  EXPECT_EQ(wallet.next_unused(EXT).first, 0u);
  EXPECT_EQ(wallet.reveal_next(EXT).first, 31u);
}

TEST(Wallet, NextUnusedChangeMovesOnOnceItIsPaid) {
  Wallet wallet = new_wallet();
  EXPECT_EQ(wallet.reveal_next(INT).first, 0u);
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
  update.previous_outputs[outside_coin("a")] = {51'000, foreign_script("payer")};
  ASSERT_TRUE(wallet.apply_update(update));

  const auto list = wallet.transactions();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].txid, id(txs.at("fund")));
  EXPECT_EQ(list[0].received, 50'000u);
  EXPECT_EQ(list[0].sent, 0u);
  EXPECT_EQ(list[0].fee, 1'000u);
  EXPECT_TRUE(list[0].position.is_confirmed());
  EXPECT_EQ(list[1].sent, 50'000u);
  EXPECT_EQ(list[1].received, 19'000u);
  EXPECT_EQ(list[1].fee, 1'000u);
  EXPECT_EQ(list[1].position.last_seen, 100u);
}

TEST(Wallet, FullScanRequestIsASnapshotUsableElsewhere) {
  Wallet wallet = new_wallet();
  FullScanRequest request = wallet.full_scan_request();
  EXPECT_EQ(request.chain_tip.block_id(), genesis_block(NetworkKind::Signet));
  EXPECT_EQ(request.scripts(EXT)(40), wallet_script(EXT, 40));
  EXPECT_EQ(request.scripts(INT)(0), wallet_script(INT, 0));
}

}  // namespace
}  // namespace chain

namespace chain {
namespace {

using namespace chain::testing;

TEST(Wallet, ImpossibleAmountsAreRefused) {
  Wallet wallet(bitcoin::NetworkKind::Signet, script_source(Keychain::External),
                script_source(Keychain::Internal));
  Update too_much;
  too_much.transactions = {tx().spends(outside_coin("a"))
                               .pays(wallet_script(Keychain::External, 0), 2'000'000'000'000'000)
                               .pays(wallet_script(Keychain::External, 1), 200'000'000'000'000)};
  auto refused = wallet.apply_update(too_much);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "update holds a transaction paying more than 21 000 000 BTC");

  Update prevout;
  prevout.previous_outputs[outside_coin("b")] = {UINT64_MAX, foreign_script("x")};
  ASSERT_FALSE(wallet.apply_update(prevout));
  EXPECT_EQ(wallet.graph().size(), 0u);
}

// Each payment within the supply, but together more than there is: 8 785
// payments of 21 million BTC wrap 64 bits and would show a small balance.
TEST(Wallet, BalanceBeyondTheSupplyIsRefused) {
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
      EXPECT_EQ(rows[0].net_sats, -static_cast<std::int64_t>(c.inputs * c.each)) << c.name;
    } else {
      EXPECT_EQ(applied.error().message, "update holds a transaction spending more than 21 000 000 BTC")
          << c.name;
      EXPECT_EQ(wallet.graph().size(), 0u) << c.name;
    }
  }
}

// Runs `work` on a thread with a 256 KiB stack: deep recursion would crash it.
void on_small_stack(std::function<void()> work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &work), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// A server can hand over an unconfirmed chain far deeper than the call stack.
TEST(CanonicalView, ADeepUnconfirmedChainIsWalkedWithoutRecursion) {
  Wallet wallet(bitcoin::NetworkKind::Signet, script_source(Keychain::External),
                script_source(Keychain::Internal));
  Update update;
  bitcoin::OutPoint previous = outside_coin("root");
  constexpr int depth = 5'000;
  for (int i = 0; i < depth; ++i) {
    bitcoin::Transaction t = tx().spends(previous).pays(wallet_script(Keychain::Internal, 0), 10'000);
    previous = {id(t), 0};
    update.transactions.push_back(std::move(t));
  }
  // Only the last is seen; it brings every ancestor in with it.
  update.seen_times[previous.txid] = 100;
  ASSERT_TRUE(wallet.apply_update(update));
  std::size_t canonical = 0;
  Balance balance;
  on_small_stack([&] {
    canonical = wallet.canonical().txs.size();
    balance = wallet.balance();
  });
  EXPECT_EQ(canonical, static_cast<std::size_t>(depth));
  EXPECT_EQ(balance.trusted_pending, 10'000u);
}

}  // namespace
}  // namespace chain
