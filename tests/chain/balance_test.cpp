// The wallet's coins read from the canonical view: which outputs count, how
// confirmations are counted, and sums that could only come from a lie.
#include "chain/balance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "chain/canonical_view.h"
#include "chain/genesis.h"
#include "chain/keychain_index.h"
#include "chain/local_chain.h"
#include "named_transactions.h"

namespace chain {
namespace {

using namespace chain::testing;

// Joins a transaction graph, a chain holding only the Signet genesis block and a script index
// without going through a Wallet. Take the view after the last call to seen(), so that it is built
// from everything inserted.
struct Scene {
  TxGraph graph;
  LocalChain chain{genesis_block(bitcoin::NetworkKind::Signet)};
  KeychainIndex index{script_source(EXT), script_source(INT)};

  // The time matters as much as the transaction: one with neither a seen time nor an anchor would
  // not enter the canonical view.
  void seen(const bitcoin::Transaction& t, std::uint64_t when) {
    graph.insert_tx(t);
    graph.insert_seen_at(id(t), when);
  }
  CanonicalView view() const { return canonical_view(graph, chain); }
};

TEST(Balance, ConfirmationsCountTheBlockItself) {
  struct Case {
    std::uint32_t height, tip, confirmations;
  };
  // The count is tip − height + 1, so a block at height 1 under tip 100 has 100 − 1 + 1 = 100. A
  // block just above the tip has 0.
  const Case cases[] = {{100, 100, 1}, {1, 100, 100}, {0, 0, 1}, {101, 100, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(confirmations(c.height, c.tip), c.confirmations) << c.height << " at tip " << c.tip;
  }
}

TEST(Balance, OnlyUnspentOutputsToTheWalletCount) {
  Scene scene;
  // Only output 0 belongs to the wallet, and the next transaction spends it. That one pays 30'000
  // away and 19'000 back as change, leaving 1'000 as the fee, so its output 1 is the one coin
  // left.
  const bitcoin::Transaction fund =
      tx().spends(outside_coin("a")).pays(wallet_script(EXT, 0), 50'000).pays(foreign_script("payer"), 7'000);
  const bitcoin::Transaction spend =
      tx().spends(fund, 0).pays(foreign_script("shop"), 30'000).pays(wallet_script(INT, 0), 19'000);
  scene.seen(fund, 100);
  scene.seen(spend, 200);
  const CanonicalView view = scene.view();

  const std::vector<OwnedOutput> unspent = owned_unspent_outputs(view, scene.index);
  ASSERT_EQ(unspent.size(), 1u);
  EXPECT_EQ(unspent[0].outpoint, (bitcoin::OutPoint{id(spend), 1}));
  EXPECT_EQ(unspent[0].owner, (IndexedScript{INT, 0}));
  // The tip is 0 because the chain holds nothing above genesis. The coin is unconfirmed, yet it
  // counts as trusted, being change from the wallet's own spend.
  EXPECT_EQ(compute_balance(unspent, 0), (Balance{.trusted_pending = 19'000}));
  EXPECT_EQ(compute_balance(view, scene.index, 0), compute_balance(unspent, 0));
}

TEST(Balance, SumsBeyondTheSupplyAreRefusedNotWrapped) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> values;
    bool within;
  };
  // The supply is an even number of satoshis, so two halves add up to it exactly. UINT64_MAX + 2
  // would wrap around to 1, which looks harmless, so a check made only on the finished sum would
  // miss it.
  const Case cases[] = {
      {"exactly the supply", {MAX_MONEY / 2, MAX_MONEY / 2}, true},
      {"one satoshi more", {MAX_MONEY / 2, MAX_MONEY / 2 + 1}, false},
      {"one output beyond the supply", {MAX_MONEY + 1}, false},
      {"sums that would wrap to a small number", {UINT64_MAX, 2}, false},
  };
  for (const Case& c : cases) {
    Scene scene;
    std::uint32_t n = 0;
    for (std::uint64_t value : c.values) {
      // Each value gets its own outside coin; if they shared one, the transactions would conflict
      // and only one would count.
      scene.seen(tx().spends(outside_coin("coin", n)).pays(wallet_script(EXT, n), value), 100 + n);
      ++n;
    }
    const CanonicalView view = scene.view();
    auto balance = checked_balance(view, scene.index, 0);
    ASSERT_EQ(balance.has_value(), c.within) << c.name;
    if (balance) {
      EXPECT_EQ(balance->total(), MAX_MONEY) << c.name;
    } else {
      EXPECT_EQ(balance.error().message, "the wallet's coins would add up to more than 21 000 000 BTC")
          << c.name;
    }
  }
}

}  // namespace
}  // namespace chain
