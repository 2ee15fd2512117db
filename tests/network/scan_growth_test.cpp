// How far and how fast the full scans reach into a deep wallet: Electrum's
// windows that grow while history runs into their last scripts, Esplora's
// stream that asks each script once the stop gap reaches it, history claims
// that extend the window in the flight fetching their transactions, the
// growth held to twice what the stop gap needs, and wallets of large
// transactions that sync whatever the total of their answers.
#include <gtest/gtest.h>

#include <string>

#include "backend_test_support.h"

namespace network::testing {
namespace {

using chain::Keychain;

TEST(KeychainWindowGrowth, NextEndDoublesTheExtensionUpToTwiceTheStopGapsNeed) {
  struct Case {
    const char* name;
    KeychainWindow window;
    std::uint32_t group;
    std::uint32_t end;
  } cases[] = {
      {"fresh: the stop gap", {0, 0, std::nullopt}, 5, 20},
      {"history far from the end: nothing more", {30, 30, 3}, 5, 30},
      {"history in the first half: only what the gap needs", {20, 20, 8}, 5, 30},
      {"history in the last 20: twice the last extension", {20, 20, 19}, 5, 60},
      {"again: 80 more", {60, 40, 59}, 5, 140},
      {"cut to twice what the gap needs", {60, 40, 41}, 1, 124},
      {"never below what the gap needs", {300, 1, 299}, 5, 320},
      {"at the last index",
       {chain::MAX_KEYCHAIN_INDEX, 1 << 30, chain::MAX_KEYCHAIN_INDEX - 1},
       1,
       chain::MAX_KEYCHAIN_INDEX + 1u},
  };
  for (const auto& c : cases) EXPECT_EQ(c.window.grown_end(SCAN_STOP_GAP, c.group), c.end) << c.name;
}

TEST(KeychainWindowGrowth, GrowthIsSharedOutToFitTheScriptCap) {
  ScanOptions options;
  options.max_scripts = 200;
  std::map<Keychain, KeychainWindow> windows{{Keychain::External, {60, 40, 59}},
                                             {Keychain::Internal, {60, 40, 59}}};
  // Each would grow to 140 (280 together); the stop gap needs 80 each.
  auto asked = scripts_to_ask(windows, options, 5);
  ASSERT_TRUE(asked) << asked.error().message;
  EXPECT_EQ(asked->size(), 80u);
  EXPECT_EQ(windows[Keychain::External].asked_end, 100u);
  EXPECT_EQ(windows[Keychain::Internal].asked_end, 100u);
  // Past the cap with the stop gap alone: the scan ends.
  windows[Keychain::External].last_used = 99;
  windows[Keychain::Internal].last_used = 99;
  auto past = scripts_to_ask(windows, options, 5);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().message, "the wallet's history spans more than 200 scripts");
}

using ScanGrowth = ChainsimTest;

std::size_t histories_asked(bool electrum) {
  return electrum ? ChainsimTest::logged("electrum", "blockchain.scripthash.get_history").size()
                  : ChainsimTest::logged("esplora", "/scripthash/").size();
}

TEST_F(ScanGrowth, DeepWalletIsReachedInFewFlightsAskingAtMostTwiceTheStepwiseScripts) {
  // Receive history every 15 indexes up to 150, change at 0 and 12. A scan
  // extending 20 at a time asks 171 + 33 scripts in 11 history flights.
  for (std::uint32_t i = 0; i <= 150; i += 15) fund(Keychain::External, i, 10'000 + i);
  fund(Keychain::Internal, 0, 2'000);
  fund(Keychain::Internal, 12, 3'000);
  const std::size_t stepwise = (150 + 1 + SCAN_STOP_GAP) + (12 + 1 + SCAN_STOP_GAP);
  for (const bool electrum : {true, false}) {
    sim().clear_log();
    TransportStats stats;
    auto o = options();
    o.stats = &stats;
    auto wallet = test_wallet();
    auto summary = electrum ? electrum_sync(wallet, sim().electrum_url(), std::nullopt, o)
                            : esplora_sync(wallet, sim().esplora_url(), std::nullopt, o);
    ASSERT_TRUE(summary) << summary.error().message;
    EXPECT_EQ(summary->tx_count, 13u);
    EXPECT_EQ(wallet.keychains().last_used(Keychain::External), 150u);
    EXPECT_EQ(wallet.keychains().last_used(Keychain::Internal), 12u);
    const std::size_t asked = histories_asked(electrum);
    if (electrum) {
      EXPECT_GT(asked, stepwise);
      EXPECT_LE(asked, 2 * stepwise);
      // Receive windows end at 20, 60, 132 and 276: four history flights,
      // the last one's transactions, then the outputs they spend.
      EXPECT_EQ(stats.round_trips, 6u);
    } else {
      // Esplora's stream asks each script once the stop gap reaches it:
      // not one script more than the stepwise scan.
      EXPECT_EQ(asked, stepwise);
    }
  }
}

TEST_F(ScanGrowth, ElectrumHistoryClaimExtendsTheWindowInTheFlightFetchingItsTransaction) {
  // 19 is claimed in the first flight: scripts 20 to 59 go out with its
  // transaction, so 35 is claimed in the second; its transaction and the
  // outputs the first spends come in the third, the outputs of the second's
  // inputs in the fourth. Waiting for the transactions would take five.
  fund(Keychain::External, 19, 7'000);
  fund(Keychain::External, 35, 8'000);
  TransportStats stats;
  auto o = options();
  o.stats = &stats;
  auto wallet = test_wallet();
  auto summary = electrum_sync(wallet, sim().electrum_url(), std::nullopt, o);
  ASSERT_TRUE(summary) << summary.error().message;
  EXPECT_EQ(summary->confirmed, 15'000u);
  EXPECT_EQ(wallet.keychains().last_used(Keychain::External), 35u);
  EXPECT_EQ(stats.round_trips, 4u);
}

// A payment to `index` in a transaction of about 100 kB: OP_RETURN outputs of
// 10 000 bytes fill it, as a batch payout's many outputs would.
std::string fund_large(Keychain keychain, std::uint32_t index) {
  nlohmann::json outputs =
      nlohmann::json::array({{{"script_hex", test_script_hex(keychain, index)}, {"amount", 20'000 + index}}});
  // OP_RETURN, OP_PUSHDATA2 of 9 996 bytes.
  const std::string filler = "6a4d0c27" + std::string(2 * 9'996, '6');
  for (int i = 0; i < 10; ++i) outputs.push_back({{"script_hex", filler}, {"amount", 1}});
  return ChainsimTest::sim().post("/fund", {{"outputs", outputs}})["txid"].get<std::string>();
}

TEST_F(ScanGrowth, WalletOfLargeTransactionsSyncsWhateverItsAnswersComeTo) {
  // 16 transactions of 100 kB: 3.2 MB of hex on Electrum, about 4 MB of JSON
  // on Esplora, well past the 2 MiB a round may hold at once. Each answer is
  // taken as it arrives, so only what is in transit counts.
  for (std::uint32_t i = 0; i < 16; ++i) fund_large(Keychain::External, i);
  for (const bool electrum : {true, false}) {
    TransportStats stats;
    auto o = options();
    o.stats = &stats;
    o.scan.max_flight_bytes = 2 << 20;
    auto wallet = test_wallet();
    auto summary = electrum ? electrum_sync(wallet, sim().electrum_url(), std::nullopt, o)
                            : esplora_sync(wallet, sim().esplora_url(), std::nullopt, o);
    ASSERT_TRUE(summary) << (electrum ? "electrum: " : "esplora: ") << summary.error().message;
    EXPECT_EQ(summary->tx_count, 16u);
    EXPECT_EQ(summary->confirmed, 16 * 20'000u + 120u);
    EXPECT_GT(stats.bytes_received, 3'000'000u);
  }
}

}  // namespace
}  // namespace network::testing
