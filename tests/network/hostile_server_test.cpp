// What a lying, looping, mistyped or slow server cannot make an attempt do,
// on both backends against chainsim's fault rules: scan for ever, derive keys
// without end, throw past the strategy, outlast the attempt's deadline, or
// have more requests sent after its first failing answer.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "backend_test_support.h"
#include "network/electrum_client.h"
#include "network/sync.h"

namespace network::testing {
namespace {

using chain::Keychain;
using Clock = std::chrono::steady_clock;

using HostileServer = ChainsimTest;

enum class Kind { Electrum, Esplora };

const char* name_of(Kind kind) { return kind == Kind::Electrum ? "electrum" : "esplora"; }

talvo::Result<wallet::SyncSummary> attempt(Kind kind, chain::Wallet& wallet, const AttemptOptions& options) {
  auto& sim = ChainsimTest::sim();
  return kind == Kind::Electrum ? electrum_sync(wallet, sim.electrum_url(), std::nullopt, options)
                                : esplora_sync(wallet, sim.esplora_url(), std::nullopt, options);
}

// Script hashes of one keychain whose history the attempt asked for.
std::set<std::string> asked_scripts(Kind kind) {
  std::set<std::string> hashes;
  if (kind == Kind::Electrum) {
    for (const auto& entry : ChainsimTest::logged("electrum", "blockchain.scripthash.get_history"))
      hashes.insert(entry["params"][0].get<std::string>());
  } else {
    for (const auto& entry : ChainsimTest::logged("esplora", "/scripthash/"))
      hashes.insert(entry["path"].get<std::string>().substr(12, 64));
  }
  return hashes;
}

std::set<std::string> script_hashes(Keychain keychain, std::uint32_t from, std::uint32_t to) {
  std::set<std::string> hashes;
  for (std::uint32_t i = from; i <= to; ++i) hashes.insert(test_script_hash(keychain, i));
  return hashes;
}

TEST_F(HostileServer, HistoryThatPaysToNoScriptEndsAtTheScriptCapOrAtTheStopGap) {
  // Every script "has history": a block's coinbase, paying to none of them.
  // An Electrum history is a claim that grows the window at once, so the claims
  // run into the script cap; an Esplora list brings its transactions, which
  // show at once that they are none of the wallet's.
  auto window = script_hashes(Keychain::External, 0, 19);
  window.merge(script_hashes(Keychain::Internal, 0, 19));
  for (const Kind kind : {Kind::Electrum, Kind::Esplora}) {
    SetUp();
    sim().add_fault({{"server", name_of(kind)},
                     {"match", "get_history|/txs"},
                     {"action", "foreign_history"},
                     {"count", -1}});
    auto o = options();
    // Windows of 20, 60 and 140 a keychain would make 280: the growth is cut
    // back to fill the 200, and the stop gap past the claims would pass them.
    o.scan.max_scripts = 200;
    auto wallet = test_wallet();
    auto summary = attempt(kind, wallet, o);
    if (kind == Kind::Electrum) {
      ASSERT_FALSE(summary) << name_of(kind);
      EXPECT_EQ(summary.error().message, "the wallet's history spans more than 200 scripts");
      EXPECT_EQ(asked_scripts(kind).size(), 200u);
      EXPECT_EQ(wallet.tip_height(), 0u);
      continue;
    }
    ASSERT_TRUE(summary) << name_of(kind) << ": " << summary.error().message;
    EXPECT_EQ(asked_scripts(kind), window) << name_of(kind);
    EXPECT_EQ(summary->tx_count, 0u) << name_of(kind);
    EXPECT_FALSE(wallet.keychains().last_used(Keychain::External)) << name_of(kind);
    EXPECT_FALSE(wallet.keychains().last_used(Keychain::Internal)) << name_of(kind);
  }
}

TEST_F(HostileServer, HistoryBeyondTheScriptCapFailsTheAttempt) {
  fund(Keychain::External, 19, 5'000);
  for (const Kind kind : {Kind::Electrum, Kind::Esplora}) {
    sim().clear_log();
    auto o = options();
    o.scan.max_scripts = 45;  // the 20 empty scripts after index 19 would make 60
    auto wallet = test_wallet();
    auto summary = attempt(kind, wallet, o);
    ASSERT_FALSE(summary) << name_of(kind);
    EXPECT_EQ(summary.error().message, "the wallet's history spans more than 45 scripts") << name_of(kind);
    EXPECT_LE(asked_scripts(kind).size(), 45u) << name_of(kind);
    EXPECT_EQ(wallet.tip_height(), 0u) << name_of(kind);
  }
}

TEST_F(HostileServer, RepeatedChainPageEndsTheListAndThePageCapHolds) {
  for (int i = 0; i < 26; ++i) fund(Keychain::External, 0, 1'000 + i);
  sim().add_fault(
      {{"server", "esplora"}, {"match", "/txs/chain/"}, {"action", "repeat_page"}, {"count", -1}});
  auto wallet = test_wallet();
  auto summary = esplora_sync(wallet, sim().esplora_url(), std::nullopt, options());
  ASSERT_TRUE(summary) << summary.error().message;
  EXPECT_EQ(logged("esplora", "/txs/chain/").size(), 1u) << "a page with nothing new ends the list";
  EXPECT_EQ(summary->tx_count, 25u);

  // An honest list longer than the cap allows fails instead of going on.
  sim().clear_faults();
  auto o = options();
  o.scan.max_pages_per_script = 1;
  auto capped_wallet = test_wallet();
  auto capped = esplora_sync(capped_wallet, sim().esplora_url(), std::nullopt, o);
  ASSERT_FALSE(capped);
  EXPECT_EQ(capped.error().message, "the transaction list of one script runs past 1 pages");
  EXPECT_EQ(capped_wallet.tip_height(), 0u);
}

TEST_F(HostileServer, MistypedFieldsAreRefusedAsMalformed) {
  struct Case {
    Kind kind;
    const char* match;
    const char* field;
    nlohmann::json value;
    std::string message_start;
  } cases[] = {
      {Kind::Esplora, "/txs$", "is_coinbase", 1, "malformed answer from the server: input"},
      {Kind::Esplora, "/txs$", "confirmed", 1, "malformed answer from the server: status"},
      {Kind::Esplora, "/txs$", "prevout", "00", "malformed answer from the server: previous output"},
      {Kind::Esplora, "^/blocks$", "height", "110", "malformed answer from the server: blocks"},
      {Kind::Electrum, "get_history", "height", "110", std::string(ELECTRUM_CALL_FAILED)},
      {Kind::Electrum, "get_merkle", "pos", "1", std::string(ELECTRUM_CALL_FAILED)},
  };
  fund(Keychain::External, 0, 10'000);
  for (const auto& c : cases) {
    sim().clear_faults();
    sim().add_fault({{"server", name_of(c.kind)},
                     {"match", c.match},
                     {"action", "retype"},
                     {"field", c.field},
                     {"value", c.value},
                     {"count", -1}});
    auto wallet = test_wallet();
    auto summary = attempt(c.kind, wallet, options());
    ASSERT_FALSE(summary) << c.field;
    EXPECT_TRUE(summary.error().message.starts_with(c.message_start))
        << c.field << ": " << summary.error().message;
    EXPECT_EQ(wallet.tip_height(), 0u) << c.field;
  }
}

TEST_F(HostileServer, MistypedEsploraAnswerFailsOnlyItsAttempt) {
  fund(Keychain::External, 0, 10'000);
  sim().add_fault({{"server", "esplora"},
                   {"match", "/txs$"},
                   {"action", "retype"},
                   {"field", "confirmed"},
                   {"value", 1},
                   {"count", -1}});
  const EndpointTables tables{{sim().electrum_url()}, {sim().esplora_url()}};
  auto wallet = test_wallet();
  auto summary = wallet::sync_direct(wallet, tables, options());
  ASSERT_TRUE(summary) << summary.error().message;
  EXPECT_EQ(summary->kind, network::BackendKind::Electrum);
  EXPECT_EQ(summary->confirmed, 10'000u);
}

TEST_F(HostileServer, AttemptStillAnsweringAtItsDeadlineFailsAndTheNextServerIsTried) {
  fund(Keychain::External, 0, 7'000);
  for (const Kind kind : {Kind::Electrum, Kind::Esplora}) {
    sim().clear_faults();
    // Each answer well within the per-request limit, the whole scan not
    // within the attempt's.
    sim().add_fault({{"server", name_of(kind)}, {"action", "latency"}, {"latency_ms", 700}, {"count", -1}});
    auto o = options(std::chrono::seconds(5));
    o.attempt_limit = std::chrono::milliseconds(1200);
    auto wallet = test_wallet();
    const auto started = Clock::now();
    auto summary = attempt(kind, wallet, o);
    ASSERT_FALSE(summary) << name_of(kind);
    EXPECT_EQ(summary.error().message, DEADLINE_PASSED) << name_of(kind);
    EXPECT_EQ(summary.error().kind, talvo::ErrorKind::timeout) << name_of(kind);
    EXPECT_GE(Clock::now() - started, o.attempt_limit) << name_of(kind);
    EXPECT_EQ(wallet.tip_height(), 0u) << name_of(kind);
  }
  // The direct route tries Esplora first; it runs out of time, Electrum answers.
  // Each Esplora answer takes 3 s and the scan needs two rounds of them; a
  // loaded machine's Electrum attempt, its update applied, has room in 5 s.
  sim().clear_faults();
  sim().add_fault({{"server", "esplora"}, {"action", "latency"}, {"latency_ms", 3000}, {"count", -1}});
  auto o = options(std::chrono::seconds(5));
  o.attempt_limit = std::chrono::seconds(5);
  const EndpointTables tables{{sim().electrum_url()}, {sim().esplora_url()}};
  auto wallet = test_wallet();
  auto summary = wallet::sync_direct(wallet, tables, o);
  ASSERT_TRUE(summary) << summary.error().message;
  EXPECT_EQ(summary->kind, network::BackendKind::Electrum);
  EXPECT_EQ(summary->confirmed, 7'000u);
}

TEST_F(HostileServer, EsploraAttemptStopsAtItsFirstFailingAnswer) {
  struct Case {
    const char* name;
    nlohmann::json rule;
    std::string message;
    std::size_t max_requests;
    int sends_of_the_failing_get;
  } cases[] = {
      // The first answer comes when the first group of requests is out; no
      // request starts after it.
      {"404 everywhere",
       {{"match", ""}, {"action", "status"}, {"status", 404}, {"count", -1}},
       "HTTP status 404: Not Found",
       ESPLORA_PARALLEL_REQUESTS,
       1},
      // Each of that group is repeated once, and the first repeat answered ends it.
      {"503 everywhere",
       {{"match", ""}, {"action", "status"}, {"status", 503}, {"count", -1}},
       "HTTP status 503: Service Unavailable",
       2 * ESPLORA_PARALLEL_REQUESTS,
       2},
      {"block hash refused",
       {{"match", "^/block-height/"},
        {"action", "status"},
        {"status", 404},
        {"body", "Block not found"},
        {"count", -1}},
       "HTTP status 404: Block not found",
       100,
       1},
  };
  for (auto& c : cases) {
    SetUp();
    c.rule["server"] = "esplora";
    sim().add_fault(c.rule);
    auto wallet = test_wallet();
    auto summary = esplora_sync(wallet, sim().esplora_url(), std::nullopt, options());
    ASSERT_FALSE(summary) << c.name;
    EXPECT_EQ(summary.error().message, c.message) << c.name;
    // The fee estimates are optional: their failed answer frees a slot and a
    // further request may start, so only the required requests are bounded.
    auto requests = logged("esplora", "");
    std::erase_if(requests, [](const auto& entry) { return entry["path"] == "/fee-estimates"; });
    EXPECT_LE(requests.size(), c.max_requests) << c.name;
    std::map<std::string, int> sends;
    for (const auto& entry : requests) ++sends[entry["path"].get<std::string>()];
    int most = 0;
    for (const auto& [path, n] : sends) most = std::max(most, n);
    EXPECT_EQ(most, c.sends_of_the_failing_get) << c.name;
    EXPECT_EQ(wallet.tip_height(), 0u) << c.name;
  }
}

// A certificate that names the host only in its subject is refused: only a
// subjectAltName can name the server, as browsers have required for years.
TEST_F(HostileServer, CertificateNamingTheHostOnlyInItsSubjectIsRefused) {
  fund(Keychain::External, 0, 7'000);
  for (const Kind kind : {Kind::Electrum, Kind::Esplora}) {
    sim().clear_log();
    auto wallet = test_wallet();
    auto summary = kind == Kind::Electrum
                       ? electrum_sync(wallet, sim().electrum_cnonly_url(), std::nullopt, options())
                       : esplora_sync(wallet, sim().esplora_cnonly_url(), std::nullopt, options());
    ASSERT_FALSE(summary) << name_of(kind);
    EXPECT_NE(summary.error().message.find("certificate"), std::string::npos)
        << name_of(kind) << ": " << summary.error().message;
    EXPECT_TRUE(logged(name_of(kind), "").empty()) << name_of(kind);
    EXPECT_EQ(wallet.tip_height(), 0u) << name_of(kind);
  }
}

}  // namespace
}  // namespace network::testing
