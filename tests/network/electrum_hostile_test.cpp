// Electrum servers that lie or push: a broadcast judged by its own answer,
// confirmations from headers that no work went into, and answers sized to
// fill the memory. Each runs over the real protocol against chainsim.
#include <gtest/gtest.h>

#include "backend_test_support.h"
#include "bitcoin/transaction.h"
#include "network/electrum_client.h"

namespace network::testing {
namespace {

using chain::Keychain;
using ElectrumHostile = ChainsimTest;

TEST_F(ElectrumHostile, BroadcastIsJudgedByItsOwnAnswerAndItsTxid) {
  // A payment the server's mempool already holds is accepted again, as by a node.
  const auto funded = sim().post(
      "/fund",
      {{"script_hex", test_script_hex(Keychain::External, 0)}, {"amount", 40'000}, {"confirmed", false}});
  const auto tx = *bitcoin::parse_transaction(*bitcoin::from_hex(funded["hex"].get<std::string>()));
  const std::string txid = funded["txid"].get<std::string>();
  const std::string other(64, 'b');
  struct Case {
    const char* name;
    nlohmann::json rule;
    std::string message;  // empty: accepted
    // Whether the payment may have gone out: an answer that is not a refusal.
    talvo::ErrorKind kind = talvo::ErrorKind::unknown_outcome;
  } cases[] = {
      {"handshake refused, transaction accepted",
       {{"match", "server.version"}, {"action", "error"}, {"code", 1}, {"message", "unsupported client"}},
       ""},
      {"accepted under another txid",
       {{"match", "transaction.broadcast"}, {"action", "result"}, {"result", other}},
       "server answered the broadcast with \"" + other + "\" instead of the transaction id " + txid},
      {"accepted without a txid",
       {{"match", "transaction.broadcast"}, {"action", "result"}, {"result", true}},
       "server answered the broadcast with true instead of the transaction id " + txid},
      {"refused",
       {{"match", "transaction.broadcast"}, {"action", "error"}, {"code", 1}, {"message", "no"}},
       "Electrum server error: {\"code\":1,\"message\":\"no\"}",
       talvo::ErrorKind::server},
  };
  for (auto& c : cases) {
    sim().clear_faults();
    c.rule["server"] = "electrum";
    sim().add_fault(c.rule);
    const auto sent = electrum_broadcast(tx, sim().electrum_url(), std::nullopt, options());
    if (c.message.empty()) {
      EXPECT_TRUE(sent) << c.name << ": " << sent.error().message;
    } else {
      ASSERT_FALSE(sent) << c.name;
      EXPECT_EQ(sent.error().message, c.message) << c.name;
      EXPECT_EQ(sent.error().kind, c.kind) << c.name;
    }
  }
}

TEST_F(ElectrumHostile, MadeUpCoinbaseOnACheapMainnetChainIsNotConfirmed) {
  // Headers of bits 0x207fffff meet their own target but cost nothing.
  sim().post("/reset", {{"network", "bitcoin"}, {"blocks", 20}});
  sim().post("/coinbase", {{"script_hex", test_script_hex(Keychain::External, 0)}});
  sim().post("/mine", {{"count", 2}});
  auto wallet = test_wallet(bitcoin::NetworkKind::Bitcoin);
  auto summary = electrum_sync(wallet, sim().electrum_url(), std::nullopt, options());
  ASSERT_FALSE(summary);
  EXPECT_TRUE(summary.error().message.starts_with("block header at height ")) << summary.error().message;
  EXPECT_TRUE(summary.error().message.ends_with(
      " claims bits 0x207fffff, easier than the network's proof-of-work floor there"))
      << summary.error().message;
  EXPECT_TRUE(wallet.transactions().empty());
  EXPECT_EQ(wallet.balance().total(), 0u);
}

TEST_F(ElectrumHostile, AnchorHeaderThatMissesItsOwnTargetIsRefusedOnSignet) {
  fund(Keychain::External, 0, 60'000);
  const auto height = sim().state()["height"].get<std::uint32_t>();
  sim().post("/mine", {{"count", 2}});
  sim().add_fault({{"server", "electrum"}, {"match", "block.header$"}, {"action", "unmined"}});
  auto wallet = test_wallet();
  auto summary = electrum_sync(wallet, sim().electrum_url(), std::nullopt, options());
  ASSERT_FALSE(summary);
  EXPECT_EQ(summary.error().message, "block header at height " + std::to_string(height) +
                                         " does not meet its own proof-of-work target");
  EXPECT_TRUE(wallet.transactions().empty());
}

TEST_F(ElectrumHostile, FloodOfValidButBulkyTransactionsEndsAtTheForeignBytesBound) {
  // Every script's history names one made-up transaction of 200 000 bytes
  // (400 000 hex digits, under the line limit) that hashes to its id and pays
  // to no script of the wallet. The answers are taken one by one, so the
  // round budget holds however much a flight brings; the transactions that
  // are none of the wallet's end the scan. Bounds smaller than the program's,
  // so the case runs quickly.
  struct Case {
    const char* name;
    std::size_t flight_bytes;
    std::size_t foreign_bytes;
    std::string message;
  } cases[] = {
      {"one line past the round budget", 256 << 10, SIZE_MAX,
       "the server's answers to one round of requests passed 262144 bytes"},
      {"transactions none of the wallet's", 2 << 20, 4 << 20,
       "the server named more than 4194304 bytes of transactions that are none of the wallet's"},
  };
  for (const auto& c : cases) {
    sim().clear_faults();
    sim().add_fault({{"server", "electrum"},
                     {"match", "get_history|transaction.get$"},
                     {"action", "flood"},
                     {"txs", 1},
                     {"tx_bytes", 200'000},
                     {"count", -1}});
    auto o = options();
    o.scan.max_flight_bytes = c.flight_bytes;
    o.scan.max_foreign_bytes = c.foreign_bytes;
    TransportStats stats;
    o.stats = &stats;
    auto wallet = test_wallet();
    auto summary = electrum_sync(wallet, sim().electrum_url(), std::nullopt, o);
    ASSERT_FALSE(summary) << c.name;
    EXPECT_EQ(summary.error().message, c.message) << c.name;
    // Two flights at most: the histories, then the transactions they name.
    EXPECT_LT(stats.bytes_received, 40 * 2 * 200'000 + MAX_ELECTRUM_LINE_BYTES) << c.name;
    EXPECT_TRUE(wallet.transactions().empty()) << c.name;
  }
}

}  // namespace
}  // namespace network::testing
