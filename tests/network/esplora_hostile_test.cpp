// Esplora servers that lie or push: lists of bulky transactions, with or
// without a payment to the wallet, and confirmations without a valid proof or
// on a chain that no work went into. Each runs over real HTTPS against
// chainsim.
#include <gtest/gtest.h>

#include "backend_test_support.h"

namespace network::testing {
namespace {

using chain::Keychain;
using EsploraHostile = ChainsimTest;

TEST_F(EsploraHostile, FloodOfBulkyTransactionsIsDroppedKeptOrEndsAtTheRoundBudget) {
  // Every script's list holds two made-up transactions of 20 000 bytes that
  // hash to their ids: about 80 kB of JSON a list. The round budget bounds
  // only the answers in transit, so lists paying to the wallet are all kept,
  // whatever they come to together; a budget below one list is passed.
  nlohmann::json wallet_scripts = nlohmann::json::array();
  for (const Keychain keychain : chain::ALL_KEYCHAINS)
    for (std::uint32_t i = 0; i < 100; ++i) wallet_scripts.push_back(test_script_hex(keychain, i));
  const ScanOptions defaults;
  struct Case {
    const char* name;
    bool pays_the_wallet;
    std::size_t flight_bytes;
    std::size_t kept;     // transactions in the wallet afterwards
    std::string message;  // empty: the attempt succeeds
  } cases[] = {
      {"paying to no script: listed, never kept", false, defaults.max_flight_bytes, 0, ""},
      // 100 scripts of each keychain paid twice: 400 transactions, 16 MB.
      {"paying to the wallet: all kept", true, 2 << 20, 400, ""},
      {"paying to the wallet, a list past the round budget", true, 64 << 10, 0,
       "the server's answers to one round of requests passed 65536 bytes"},
  };
  for (const auto& c : cases) {
    sim().clear_faults();
    nlohmann::json rule = {{"server", "esplora"}, {"match", "/txs$"}, {"action", "flood"}, {"txs", 2},
                           {"tx_bytes", 20'000},  {"count", -1}};
    if (c.pays_the_wallet) rule["pay_scripts"] = wallet_scripts;
    sim().add_fault(rule);
    auto o = options();
    o.scan.max_flight_bytes = c.flight_bytes;
    TransportStats stats;
    o.stats = &stats;
    auto wallet = test_wallet();
    auto summary = esplora_sync(wallet, sim().esplora_url(), std::nullopt, o);
    if (c.message.empty()) {
      ASSERT_TRUE(summary) << c.name << ": " << summary.error().message;
      EXPECT_EQ(wallet.keychains().last_used(Keychain::External).has_value(), c.pays_the_wallet) << c.name;
    } else {
      ASSERT_FALSE(summary) << c.name;
      EXPECT_EQ(summary.error().message, c.message) << c.name;
    }
    EXPECT_EQ(wallet.graph().transactions().size(), c.kept) << c.name;
    if (c.kept > 0) {
      EXPECT_GT(stats.bytes_received, 4 * c.flight_bytes) << c.name;
    }
  }
}

TEST_F(EsploraHostile, MadeUpCoinbaseOnACheapMainnetChainIsNotConfirmed) {
  // Headers of bits 0x207fffff meet their own target but cost nothing.
  sim().post("/reset", {{"network", "bitcoin"}, {"blocks", 20}});
  sim().post("/coinbase", {{"script_hex", test_script_hex(Keychain::External, 0)}});
  sim().post("/mine", {{"count", 2}});
  auto wallet = test_wallet(bitcoin::NetworkKind::Bitcoin);
  auto summary = esplora_sync(wallet, sim().esplora_url(), std::nullopt, options());
  ASSERT_FALSE(summary);
  EXPECT_TRUE(summary.error().message.starts_with("block header at height ")) << summary.error().message;
  EXPECT_TRUE(summary.error().message.ends_with(
      " claims bits 0x207fffff, easier than the network's proof-of-work floor there"))
      << summary.error().message;
  EXPECT_TRUE(wallet.transactions().empty());
  EXPECT_EQ(wallet.balance().total(), 0u);
}

TEST_F(EsploraHostile, ConfirmationWithoutAValidProofFailsTheAttempt) {
  // As on Electrum, Signet confirmations are proven too (only the headers'
  // own targets are checked there).
  const std::string txid = fund(Keychain::External, 0, 60'000);
  const auto status = sim().post("/tx", {{"txid", txid}})["status"];
  const std::string height = std::to_string(status["block_height"].get<std::uint32_t>());
  const std::string block = status["block_hash"].get<std::string>();
  sim().post("/mine", {{"count", 2}});
  struct Case {
    const char* name;
    nlohmann::json rule;
    std::string message;
  } cases[] = {
      {"branch that does not fold",
       {{"match", "/merkle-proof$"}, {"action", "wrong_merkle"}},
       "server's merkle proof does not confirm transaction " + txid + " in block " + height},
      {"proof for another block",
       {{"match", "/merkle-proof$"}, {"action", "retype"}, {"field", "block_height"}, {"value", 5}},
       "server gave a merkle proof for another block than the history names: " + txid},
      {"position as text",
       {{"match", "/merkle-proof$"}, {"action", "retype"}, {"field", "pos"}, {"value", "1"}},
       "malformed answer from the server: merkle proof"},
      {"proof refused",
       {{"match", "/merkle-proof$"}, {"action", "status"}, {"status", 404}},
       "HTTP status 404: Not Found"},
      {"proof past its size",
       {{"match", "/merkle-proof$"}, {"action", "oversized"}, {"size", 10'000}},
       "answer larger than 8192 bytes"},
      {"header of another block",
       {{"match", "/header$"}, {"action", "unmined"}},
       "server sent a block header that does not match the hash " + block},
      {"header that is not hex",
       {{"match", "/header$"}, {"action", "result"}, {"result", "zz"}},
       "malformed answer from the server: block header"},
  };
  for (auto& c : cases) {
    sim().clear_faults();
    c.rule["server"] = "esplora";
    sim().add_fault(c.rule);
    auto wallet = test_wallet();
    auto summary = esplora_sync(wallet, sim().esplora_url(), std::nullopt, options());
    ASSERT_FALSE(summary) << c.name;
    EXPECT_EQ(summary.error().message, c.message) << c.name;
    EXPECT_TRUE(wallet.transactions().empty()) << c.name;
  }
}

}  // namespace
}  // namespace network::testing
