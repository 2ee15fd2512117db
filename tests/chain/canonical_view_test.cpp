// The canonical view: which transactions the wallet treats as real, and the
// balance that follows, case by case.
#include "chain/canonical_view.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "chain/wallet.h"
#include "named_transactions.h"

namespace chain {
namespace {

using namespace chain::testing;

// One named transaction as an update reports it. Block and time are independent: both are set for
// a transaction that was confirmed and also seen unconfirmed, and neither for one that is merely
// known.
struct Event {
  std::string tx;
  std::optional<BlockId> confirmed_in = {};
  std::optional<std::uint64_t> seen = {};
};

// The expected names and balance describe the state after the last update, so with a later chain
// they tell what survives the reorganisation. Balance fields a case leaves out are expected to be
// zero.
struct CanonicalCase {
  const char* name;
  Blocks chain;
  std::vector<Event> events;
  std::set<std::string> canonical;
  Balance balance;
  std::optional<Blocks> later_chain = {};  // a second update with only a chain
};

// Each case starts a fresh wallet, turns its events into one update, applies a second one if there
// is a later chain, and then compares the canonical names and four balance fields. Working through
// the wallet also checks that its view follows a change of chain.
TEST(CanonicalView, Cases) {
  const auto A1 = block(1, "A"), A2 = block(2, "A");
  // Where transactions compete for a coin, confirmation beats any seen time: `spend` in block 2
  // wins over `double` seen at 999. Between unconfirmed ones the later time wins, and a child
  // lends its time to its ancestors: `spend_child` at 300 carries `spend`, seen at 100, past
  // `double` at 200. With `double` at 300 and the child at 150, both `spend` and its child fall. A
  // child whose ancestors spend the same coin cannot stand and lends them nothing, so `parent2` at
  // 200 beats `parent1` at 100 on their own times.
  const CanonicalCase cases[] = {
      {"confirmed payment is confirmed balance", {{1, "A"}}, {{"fund", A1}}, {"fund"}, {.confirmed = 50'000}},
      {"unconfirmed payment from others is untrusted",
       {},
       {{"fund", {}, 100}},
       {"fund"},
       {.untrusted_pending = 50'000}},
      {"unconfirmed change is trusted",
       {{1, "A"}},
       {{"fund", A1}, {"spend", {}, 100}},
       {"fund", "spend"},
       {.trusted_pending = 19'000}},
      {"unconfirmed conflict: the later seen wins",
       {{1, "A"}},
       {{"fund", A1}, {"spend", {}, 100}, {"double", {}, 200}},
       {"fund", "double"},
       {}},
      {"a confirmed spend beats a later-seen conflict",
       {{1, "A"}, {2, "A"}},
       {{"fund", A1}, {"spend", A2}, {"double", {}, 999}},
       {"fund", "spend"},
       {.confirmed = 19'000}},
      {"the descendant of a losing transaction is out",
       {{1, "A"}},
       {{"fund", A1}, {"spend", {}, 100}, {"spend_child", {}, 150}, {"double", {}, 300}},
       {"fund", "double"},
       {}},
      {"a child seen later carries its parent past a conflict",
       {{1, "A"}},
       {{"fund", A1}, {"spend", {}, 100}, {"double", {}, 200}, {"spend_child", {}, 300}},
       {"fund", "spend", "spend_child"},
       {.untrusted_pending = 18'000}},
      {"an anchor in a block the chain does not hold counts for nothing",
       {{1, "A"}},
       {{"fund", block(1, "elsewhere")}},
       {},
       {}},
      {"a confirmed transaction dropped by a reorganisation is gone",
       {{1, "A"}},
       {{"fund", A1}, {"fund2", A1}},
       {},
       {},
       Blocks{{1, "A'"}, {2, "B'"}}},
      {"a dropped transaction still seen in the mempool is pending again",
       {{1, "A"}},
       {{"fund", A1, 50}},
       {"fund"},
       {.untrusted_pending = 50'000},
       Blocks{{1, "A'"}, {2, "B'"}}},
      {"coinbase with 99 confirmations is immature",
       {{1, "A"}, {99, "T"}},
       {{"coinbase", A1}},
       {"coinbase"},
       {.immature = 5'000'000'000}},
      {"coinbase with 100 confirmations is spendable",
       {{1, "A"}, {100, "T"}},
       {{"coinbase", A1}},
       {"coinbase"},
       {.confirmed = 5'000'000'000}},
      {"an unseen, unanchored transaction is out", {}, {{"fund"}}, {}, {}},
      // Ancestors that spend one coin between them sink only what holds both.
      {"a child of two parents spending one coin is out; the later parent stands",
       {},
       {{"parent1", {}, 100}, {"parent2", {}, 200}, {"child_of_both", {}, 300}},
       {"parent2"},
       {.untrusted_pending = 2'000}},
      {"a chain built on a double spend stands only below it",
       {},
       {{"link1", {}, 100}, {"link2", {}, 200}, {"link3", {}, 300}},
       {"link1"},
       {.untrusted_pending = 3'000}},
      {"a transaction spending one coin twice is out", {}, {{"twice", {}, 100}}, {}, {}},
  };
  const auto txs = named_txs();
  std::map<bitcoin::Hash256, std::string> name_of;
  // The view identifies transactions by txid; mapping them back to names lets a failed comparison
  // print readable sets.
  for (const auto& [name, t] : txs) name_of[id(t)] = name;

  for (const auto& c : cases) {
    Wallet wallet = new_wallet();
    Update update;
    update.chain = chain_of(c.chain);
    for (const Event& e : c.events) {
      const auto& t = txs.at(e.tx);
      update.transactions.push_back(t);
      // The anchor is handed over even if the chain does not hold its block; the case with block
      // "elsewhere" depends on the update being accepted all the same. The number beside the block
      // is the same for each anchor, so no case turns on it.
      if (e.confirmed_in) update.anchors[id(t)] = {*e.confirmed_in, 1'600'000'000};
      if (e.seen) update.seen_times[id(t)] = *e.seen;
    }
    auto applied = wallet.apply_update(update);
    ASSERT_TRUE(applied) << c.name << ": " << applied.error().message;
    // This update brings no transactions, anchors or times. The old anchors still point to block A
    // at height 1, where the chain now holds A', so a transaction stays only if it also has a seen
    // time.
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
    // A coinbase in block 1 has 99 confirmations at tip 99 and stays immature; at tip 100 it has
    // 100 and moves to confirmed.
    EXPECT_EQ(b.immature, c.balance.immature) << c.name;
  }
}

// Both spends of the same coin are seen at 100, so the larger txid decides. Which one that is
// depends on how the helper builds them, so the expected winner is worked out from the ids.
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

// Runs `work` on a thread with a 256 KiB stack: deep recursion would crash it.
void on_small_stack(std::function<void()> work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  // pthread_create takes a plain function pointer. A lambda without captures converts to one, so
  // the work has to travel through the void pointer argument.
  auto run = [](void* arg) -> void* {
    (*static_cast<std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &work), 0);
  // The thread uses `work` from this frame and, through it, the caller's variables, so it must
  // finish before this function returns.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// A server can hand over an unconfirmed chain far deeper than the call stack.
TEST(CanonicalView, ADeepUnconfirmedChainIsWalkedWithoutRecursion) {
  Wallet wallet(bitcoin::NetworkKind::Signet, script_source(Keychain::External),
                script_source(Keychain::Internal));
  Update update;
  bitcoin::OutPoint previous = outside_coin("root");
  // 256 KiB shared among 5,000 levels leaves about 52 bytes a frame, too little for a walk that
  // calls itself once per ancestor.
  constexpr int depth = 5'000;
  for (int i = 0; i < depth; ++i) {
    bitcoin::Transaction t = tx().spends(previous).pays(wallet_script(Keychain::Internal, 0), 10'000);
    // The id has to be taken before the transaction is moved into the update on the next line.
    previous = {id(t), 0};
    update.transactions.push_back(std::move(t));
  }
  // Only the last is seen; it brings every ancestor in with it.
  update.seen_times[previous.txid] = 100;
  // The update is applied on the normal stack; only reading the view and the balance runs on the
  // small one.
  ASSERT_TRUE(wallet.apply_update(update));
  std::size_t canonical = 0;
  Balance balance;
  on_small_stack([&] {
    canonical = wallet.canonical().txs.size();
    balance = wallet.balance();
  });
  EXPECT_EQ(canonical, static_cast<std::size_t>(depth));
  // Each link spends the output before it, so only the last 10'000 is left unspent.
  EXPECT_EQ(balance.trusted_pending, 10'000u);
}

}  // namespace
}  // namespace chain
