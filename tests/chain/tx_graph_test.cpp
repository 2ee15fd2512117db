// What the transaction graph keeps of what it is told: one copy per
// transaction (the one with witnesses), outputs known from elsewhere, and
// the first and last time a transaction was seen.
#include "chain/tx_graph.h"

#include <gtest/gtest.h>

#include <optional>

#include "chain_builders.h"

namespace chain {
namespace {

using namespace chain::testing;

TEST(TxGraph, KeepsOneCopyPreferringTheOneWithWitnesses) {
  const bitcoin::Transaction stripped = tx().spends(outside_coin("a")).pays(foreign_script("b"), 1'000);
  bitcoin::Transaction witnessed = stripped;
  witnessed.inputs[0].witness = {bitcoin::Bytes(71, 0x30), bitcoin::Bytes(33, 0x02)};
  ASSERT_EQ(id(stripped), id(witnessed));

  TxGraph graph;
  graph.insert_tx(stripped);
  graph.insert_tx(witnessed);
  graph.insert_tx(stripped);  // a stripped copy later replaces nothing
  EXPECT_EQ(graph.size(), 1u);
  ASSERT_NE(graph.get_tx(id(stripped)), nullptr);
  EXPECT_EQ(graph.get_tx(id(stripped))->inputs[0].witness.size(), 2u);
}

TEST(TxGraph, OutputsComeFromTheTransactionBeforeAnyFloatingCopy) {
  const bitcoin::Transaction parent = tx().spends(outside_coin("a")).pays(foreign_script("b"), 1'000);
  const bitcoin::OutPoint known{id(parent), 0};
  const bitcoin::OutPoint past_the_end{id(parent), 1};
  const bitcoin::OutPoint elsewhere = outside_coin("c");

  TxGraph graph;
  graph.insert_txout(known, {7, foreign_script("stale")});
  graph.insert_txout(elsewhere, {2'000, foreign_script("c")});
  graph.insert_txout(elsewhere, {9'999, foreign_script("c again")});  // the first one told stays
  graph.insert_tx(parent);

  EXPECT_EQ(graph.get_txout(known)->value, 1'000u);
  EXPECT_EQ(graph.get_txout(past_the_end), std::nullopt);
  EXPECT_EQ(graph.get_txout(elsewhere)->value, 2'000u);
  EXPECT_EQ(graph.get_txout(outside_coin("never told")), std::nullopt);
}

TEST(TxGraph, SeenTimesKeepTheEarliestAndTheLatest) {
  const bitcoin::Hash256 txid = id(tx().spends(outside_coin("a")).pays(foreign_script("b"), 1));
  TxGraph graph;
  EXPECT_EQ(graph.last_seen(txid), std::nullopt);
  for (std::uint64_t t : {500, 200, 900, 300}) graph.insert_seen_at(txid, t);
  EXPECT_EQ(graph.first_seen(txid), 200u);
  EXPECT_EQ(graph.last_seen(txid), 900u);
}

TEST(TxGraph, AnchorsAreKeptOncePerBlock) {
  const bitcoin::Hash256 txid = id(tx().spends(outside_coin("a")).pays(foreign_script("b"), 1));
  TxGraph graph;
  EXPECT_TRUE(graph.anchors(txid).empty());
  graph.insert_anchor(txid, {block(5, "A"), 1});
  graph.insert_anchor(txid, {block(5, "A"), 1});
  graph.insert_anchor(txid, {block(5, "A'"), 2});  // the same height on a competing block
  EXPECT_EQ(graph.anchors(txid).size(), 2u);
}

}  // namespace
}  // namespace chain
