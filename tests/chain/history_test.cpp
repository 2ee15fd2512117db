// The history rows: what each transaction meant to the wallet, and the order
// the list shows them in.
#include "chain/history.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "chain/genesis.h"
#include "chain_builders.h"

namespace chain {
namespace {

using namespace chain::testing;

constexpr Keychain EXT = Keychain::External;
constexpr Keychain INT = Keychain::Internal;

// The transactions the cases talk about.
//   fund      outside coin a -> ext/0 50 000 (coin a was worth 51 000: fee 1 000)
//   fund2     outside coin b -> ext/1 20 000 (coin b unknown: no fee)
//   pay       fund:0 -> shop 30 000 + change int/0 19 000
//   shuffle   fund2:0 -> int/1 12 000 + ext/2 7 500 (only the wallet's scripts)
//   gift      outside coin c -> ext/3 4 000 (coin c unknown)
std::map<std::string, bitcoin::Transaction> named_txs() {
  std::map<std::string, bitcoin::Transaction> t;
  t["fund"] = tx().spends(outside_coin("a")).pays(wallet_script(EXT, 0), 50'000);
  t["fund2"] = tx().spends(outside_coin("b")).pays(wallet_script(EXT, 1), 20'000);
  t["pay"] =
      tx().spends(t["fund"], 0).pays(foreign_script("shop"), 30'000).pays(wallet_script(INT, 0), 19'000);
  t["shuffle"] =
      tx().spends(t["fund2"], 0).pays(wallet_script(INT, 1), 12'000).pays(wallet_script(EXT, 2), 7'500);
  t["gift"] = tx().spends(outside_coin("c")).pays(wallet_script(EXT, 3), 4'000);
  return t;
}

struct Event {
  std::string tx;
  std::optional<std::uint32_t> block_height = {};  // confirmed in block (height, "A") at time 1000 × height
  std::vector<std::uint64_t> seen = {};            // times it was seen unconfirmed
};

struct Expected {
  std::string tx;
  Direction direction;
  std::int64_t net;
  std::optional<std::uint64_t> fee;
  std::uint32_t confirmations;
  std::uint64_t time;
};

struct HistoryCase {
  const char* name;
  std::uint32_t tip;  // the local chain holds blocks "A" from 1 to tip
  std::vector<Event> events;
  std::vector<Expected> rows;  // in list order
};

TEST(History, Rows) {
  const HistoryCase cases[] = {
      {"received: the whole payment, its fee from the known input, confirmations from the tip",
       5,
       {{"fund", 2}},
       {{"fund", Direction::Received, 50'000, 1'000, 4, 2'000}}},
      {"sent with change: the net is what left the wallet, fee included",
       3,
       {{"fund", 1}, {"pay", {}, {700}}},
       {{"pay", Direction::Sent, -31'000, 1'000, 0, 700},
        {"fund", Direction::Received, 50'000, 1'000, 3, 1'000}}},
      {"to self: only the fee is lost",
       2,
       {{"fund2", 1}, {"shuffle", 2}},
       {{"shuffle", Direction::ToSelf, -500, 500, 1, 2'000},
        {"fund2", Direction::Received, 20'000, std::nullopt, 2, 1'000}}},
      {"unknown inputs: no fee",
       1,
       {{"gift", {}, {50}}},
       {{"gift", Direction::Received, 4'000, std::nullopt, 0, 50}}},
      {"a pending transaction seen again keeps its first time",
       1,
       {{"gift", {}, {300, 100, 200}}},
       {{"gift", Direction::Received, 4'000, std::nullopt, 0, 100}}},
      {"pending on top, latest first, then the newest block first",
       4,
       {{"fund", 1}, {"fund2", 3}, {"pay", {}, {100}}, {"gift", {}, {900}}},
       {{"gift", Direction::Received, 4'000, std::nullopt, 0, 900},
        {"pay", Direction::Sent, -31'000, 1'000, 0, 100},
        {"fund2", Direction::Received, 20'000, std::nullopt, 2, 3'000},
        {"fund", Direction::Received, 50'000, 1'000, 4, 1'000}}},
  };
  const auto txs = named_txs();
  std::map<bitcoin::Hash256, std::string> name_of;
  for (const auto& [name, t] : txs) name_of[id(t)] = name;

  for (const HistoryCase& c : cases) {
    SCOPED_TRACE(c.name);
    Wallet wallet(bitcoin::NetworkKind::Signet, script_source(EXT), script_source(INT));
    std::vector<BlockId> blocks{genesis_block(bitcoin::NetworkKind::Signet)};
    for (std::uint32_t h = 1; h <= c.tip; ++h) blocks.push_back(block(h, "A"));
    Update update;
    update.chain = *CheckPoint::from_blocks(blocks);
    update.previous_outputs[outside_coin("a")] = {51'000, foreign_script("payer")};
    for (const Event& e : c.events) {
      const auto& t = txs.at(e.tx);
      update.transactions.push_back(t);
      if (e.block_height) update.anchors[id(t)] = {block(*e.block_height, "A"), 1'000ull * *e.block_height};
    }
    ASSERT_TRUE(wallet.apply_update(update));
    // Seen times arrive one sync after another.
    for (const Event& e : c.events) {
      for (std::uint64_t seen : e.seen) {
        Update later;
        later.seen_times[id(txs.at(e.tx))] = seen;
        ASSERT_TRUE(wallet.apply_update(later));
      }
    }

    const std::vector<HistoryRow> rows = wallet_history(wallet);
    ASSERT_EQ(rows.size(), c.rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(c.rows[i].tx);
      EXPECT_EQ(name_of.at(rows[i].txid), c.rows[i].tx);
      EXPECT_EQ(rows[i].direction, c.rows[i].direction);
      EXPECT_EQ(rows[i].net_sats, c.rows[i].net);
      EXPECT_EQ(rows[i].fee_sats, c.rows[i].fee);
      EXPECT_EQ(rows[i].confirmations, c.rows[i].confirmations);
      EXPECT_EQ(rows[i].is_pending(), c.rows[i].confirmations == 0);
      EXPECT_EQ(rows[i].time, c.rows[i].time);
    }
  }
}

// Transactions that do not touch the wallet are not listed, even when canonical.
TEST(History, ForeignTransactionsAreLeftOut) {
  Wallet wallet(bitcoin::NetworkKind::Signet, script_source(EXT), script_source(INT));
  const bitcoin::Transaction foreign = tx().spends(outside_coin("x")).pays(foreign_script("y"), 1'000);
  wallet.insert_unconfirmed(foreign, 10);
  ASSERT_EQ(wallet.canonical().txs.size(), 1u);
  EXPECT_TRUE(wallet_history(wallet).empty());
}

}  // namespace
}  // namespace chain
