// Fee estimates asked along with a sync: read from each server's own form,
// rounded up to whole sat/vB, left out when missing or hostile, and never a
// reason for a sync to fail or to take an extra Electrum exchange.
#include <gtest/gtest.h>

#include "backend_test_support.h"
#include "network/fee_estimates.h"

namespace network::testing {
namespace {

using Estimates = std::array<std::optional<std::uint64_t>, 3>;
// Value-initialized, so all three optionals are empty.
constexpr Estimates NONE = {};

// One BTC per kB is 100 000 000 sat per 1 000 vB, or 100 000 sat/vB. So 0.000195 is 19.5 and
// rounds up to 20, while 0.02 is 2 000, the highest estimate still taken.
TEST(FeeEstimateReading, ElectrumBtcPerKilobyteRoundsUpToWholeSatPerVbyte) {
  const struct {
    nlohmann::json answer;
    std::optional<std::uint64_t> sat_per_vb;
  } cases[] = {
      {0.00012, 12},     // 12 000 sat/kB exactly, though the double is a little above
      {0.000073, 8},     // 7.3 sat/vB
      {0.00000073, 1},   // 0.73 sat/vB: below one rounds up to the relay minimum
      {0.00010001, 11},  // 10.001 sat/vB
      {0.000195, 20},
      {1, std::nullopt},  // 100 000 sat/vB: beyond any payment the wallet makes
      {0.02, 2'000},      // the busiest hours the network has seen
      {0.0200001, std::nullopt},
      {0.24, std::nullopt},  // 24 000 sat/vB: one press from a fee of hundreds of payments
      {-1, std::nullopt},    // the server has no estimate
      {0, std::nullopt},
      {1e300, std::nullopt},
      {-1e300, std::nullopt},
      {"0.0001", std::nullopt},
      {nullptr, std::nullopt},
      {true, std::nullopt},
      {nlohmann::json::array({0.0001}), std::nullopt},
      {nlohmann::json::object({{"feerate", 0.0001}}), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(electrum_fee_estimate(c.answer), c.sat_per_vb) << c.answer.dump();
}

// Each target is judged by itself: a bad or missing one is left empty while its neighbours stay.
// With only "2" and "6" given, the three-block target is not filled in from either. The limit
// applies after rounding, so 2000.5 becomes 2 001 and is dropped, while 1999.001 becomes 2 000 and
// is kept.
TEST(FeeEstimateReading, EsploraTableTakesTargetsOneThreeAndSix) {
  const struct {
    std::string body;
    Estimates estimates;
  } cases[] = {
      {R"({"1":12.0,"2":9.9,"3":7.3,"4":6,"5":5.5,"6":4.001,"144":1.0})", {12, 8, 5}},
      {R"({"1":87.882,"3":55,"6":"4"})", {88, 55, std::nullopt}},
      {R"({"2":3,"6":2})", {std::nullopt, std::nullopt, 2}},
      {R"({"1":-2,"3":0,"6":1e999})", NONE},  // 1e999 is not a JSON number nlohmann reads
      {R"({"1":30000,"3":null,"6":[5]})", NONE},
      {R"({"1":2000.5,"3":2000,"6":1999.001})", {std::nullopt, 2'000, 2'000}},
      {R"({})", NONE},
      {R"([12,8,5])", NONE},
      {R"("12")", NONE},
      {"Not Found", NONE},
      {"{\"1\":" + std::string(20'000, '1') + "}", NONE},  // past the size read
      {std::string(100, '[') + std::string(100, ']'), NONE},
  };
  // The body is cut to 80 characters in the failure message, since one of the cases runs to 20 000
  // digits.
  for (const auto& c : cases)
    EXPECT_EQ(esplora_fee_estimates(c.body).sat_per_vb, c.estimates) << c.body.substr(0, 80);
}

class FeeEstimatesFromServers : public ChainsimTest {
 protected:
  void SetUp() override {
    // Goes first, as the base class prepares the simulator that the next line posts to.
    ChainsimTest::SetUp();
    // Read as 12, 8 and 5 after rounding up. Targets 2 and 144 are there to be passed over.
    sim().post("/fee_estimates",
               {{"estimates", {{"1", 12.0}, {"2", 9.5}, {"3", 7.3}, {"6", 4.001}, {"144", 1}}}});
  }
};

TEST_F(FeeEstimatesFromServers, ElectrumAsksInTheFirstFlightAndTheFreshSyncStaysOneRoundTrip) {
  auto wallet = test_wallet();
  TransportStats stats;
  auto o = options();
  o.stats = &stats;
  auto summary = electrum_sync(wallet, sim().electrum_url(), std::nullopt, o);
  ASSERT_TRUE(summary) << summary.error().message;
  EXPECT_EQ(summary->fee_estimates.sat_per_vb, (Estimates{12, 8, 5}));
  // The estimates must travel with the requests the sync sends anyway; waiting for any answer
  // before asking would make this 2.
  EXPECT_EQ(stats.round_trips, 1u);
  std::vector<nlohmann::json> targets;
  for (const auto& entry : logged("electrum", "blockchain.estimatefee")) targets.push_back(entry["params"]);
  // Electrum takes one target per request, so there are three, logged in the order they were sent.
  EXPECT_EQ(targets, (std::vector<nlohmann::json>{{1}, {3}, {6}}));
}

TEST_F(FeeEstimatesFromServers, EsploraAsksFeeEstimatesOnce) {
  fund(chain::Keychain::External, 0, 10'000);
  auto wallet = test_wallet();
  auto summary = esplora_sync(wallet, sim().esplora_url(), std::nullopt, options());
  ASSERT_TRUE(summary) << summary.error().message;
  EXPECT_EQ(summary->fee_estimates.sat_per_vb, (Estimates{12, 8, 5}));
  EXPECT_EQ(summary->confirmed, 10'000u);
  // One request is enough for Esplora, whose answer is a table of all targets.
  EXPECT_EQ(logged("esplora", "/fee-estimates").size(), 1u);
}

TEST_F(FeeEstimatesFromServers, ElectrumEstimatesThatFailOrLieAreLeftOutAndTheSyncGoesOn) {
  const struct {
    const char* name;
    nlohmann::json rule;
  } cases[] = {
      {"no estimate", {{"action", "result"}, {"result", -1}}},
      {"a string", {{"action", "result"}, {"result", "0.00012"}}},
      {"null", {{"action", "result"}, {"result", nullptr}}},
      {"an object", {{"action", "result"}, {"result", {{"feerate", 0.00012}}}}},
      {"absurd", {{"action", "result"}, {"result", 5}}},
      {"huge", {{"action", "result"}, {"result", 1e300}}},
      {"an error answer", {{"action", "error"}, {"code", 2}, {"message", "daemon error: estimatefee"}}},
      {"an answer line past its size", {{"action", "oversized"}, {"size", 10'000}}},
  };
  fund(chain::Keychain::External, 2, 30'000);
  for (auto c : cases) {
    sim().clear_faults();
    c.rule["server"] = "electrum";
    // A rule without a count is spent on one request, so the answers for three and six blocks stay
    // true.
    c.rule["match"] = "estimatefee";  // the first of them: the one-block target
    sim().add_fault(c.rule);
    auto wallet = test_wallet();
    auto summary = electrum_sync(wallet, sim().electrum_url(), std::nullopt, options());
    ASSERT_TRUE(summary) << c.name << ": " << summary.error().message;
    EXPECT_EQ(summary->confirmed, 30'000u) << c.name;
    // Only the spoiled target is missing. The 8 and 5 show that one bad answer does not cost the
    // others, even when it is an error or a line too long to read.
    EXPECT_EQ(summary->fee_estimates.sat_per_vb, (Estimates{std::nullopt, 8, 5})) << c.name;
  }
}

// Server errors are repeated once: a single 503 still ends with the table, while two 500s use up
// the repeat. The other faults are spent after one request too, so the cases that expect NONE also
// show that no second request was made, as it would have brought the true table.
TEST_F(FeeEstimatesFromServers, EsploraEstimatesThatFailOrLieAreLeftOutAndTheSyncGoesOn) {
  const struct {
    const char* name;
    nlohmann::json rule;
    Estimates estimates;
  } cases[] = {
      {"not found", {{"action", "status"}, {"status", 404}}, NONE},
      {"server error twice", {{"action", "status"}, {"status", 500}, {"count", 2}}, NONE},
      {"server error once, then the table", {{"action", "status"}, {"status", 503}}, {12, 8, 5}},
      {"malformed", {{"action", "malformed"}}, NONE},
      {"oversized", {{"action", "oversized"}, {"size", 100'000}}, NONE},
      {"oversized without length", {{"action", "oversized"}, {"size", 100'000}, {"chunked", true}}, NONE},
      {"cut off", {{"action", "close"}}, NONE},
      {"a list", {{"action", "result"}, {"result", {12, 8, 5}}}, NONE},
      {"mistyped and absurd", {{"action", "result"}, {"result", {{"1", "12"}, {"3", -1}, {"6", 3e4}}}}, NONE},
      {"one target left", {{"action", "result"}, {"result", {{"6", 2.2}}}}, {std::nullopt, std::nullopt, 3}},
  };
  fund(chain::Keychain::External, 2, 30'000);
  for (auto c : cases) {
    sim().clear_faults();
    c.rule["server"] = "esplora";
    // Anchored at both ends so that the fault hits the estimates alone and the rest of the sync
    // gets true answers.
    c.rule["match"] = "^/fee-estimates$";
    sim().add_fault(c.rule);
    auto wallet = test_wallet();
    auto summary = esplora_sync(wallet, sim().esplora_url(), std::nullopt, options());
    ASSERT_TRUE(summary) << c.name << ": " << summary.error().message;
    EXPECT_EQ(summary->confirmed, 30'000u) << c.name;
    EXPECT_EQ(summary->fee_estimates.sat_per_vb, c.estimates) << c.name;
  }
}

TEST_F(FeeEstimatesFromServers, ServerWithoutEstimatesSyncsWithNone) {
  // Replaces the table posted in SetUp, so the simulator has no estimate for any target.
  sim().post("/fee_estimates", {{"estimates", nlohmann::json::object()}});
  for (const bool electrum : {true, false}) {
    auto wallet = test_wallet();
    auto summary = electrum ? electrum_sync(wallet, sim().electrum_url(), std::nullopt, options())
                            : esplora_sync(wallet, sim().esplora_url(), std::nullopt, options());
    ASSERT_TRUE(summary) << summary.error().message;
    // An empty set of estimates is a normal outcome: the sync has to succeed on both kinds of
    // server, with all three targets missing.
    EXPECT_TRUE(summary->fee_estimates.empty()) << (electrum ? "Electrum" : "Esplora");
  }
}

}  // namespace
}  // namespace network::testing
