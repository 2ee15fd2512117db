// The Esplora attempt and broadcast against chainsim: requests, paging, the
// retry rule, and answers refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "backend_test_support.h"

namespace network::testing {
namespace {

using chain::Keychain;

// Collects the distinct script hashes the server was asked about. Requests for further pages of
// one script collapse into a single entry, so the set tells which scripts were asked, not how
// often.
std::set<std::string> asked_script_hashes() {
  std::set<std::string> hashes;
  for (const auto& entry : ChainsimTest::logged("esplora", "/scripthash/")) {
    const std::string path = entry["path"];
    // The prefix "/scripthash/" is 12 characters long and the hash after it is 64 hex digits;
    // whatever follows, such as "/txs", is cut off.
    hashes.insert(path.substr(12, 64));
  }
  return hashes;
}

// Both ends are included: from 0 to 19 gives 20 hashes.
std::set<std::string> script_hashes(Keychain keychain, std::uint32_t from, std::uint32_t to) {
  std::set<std::string> hashes;
  for (std::uint32_t i = from; i <= to; ++i) hashes.insert(test_script_hash(keychain, i));
  return hashes;
}

using EsploraBackend = ChainsimTest;

TEST_F(EsploraBackend, FreshWalletAsksScripts0To19OfEachKeychain) {
  auto wallet = test_wallet();
  auto summary = esplora_sync(wallet, sim().esplora_url(), std::nullopt, options());
  ASSERT_TRUE(summary) << summary.error().message;
  EXPECT_EQ(summary->kind, network::BackendKind::Esplora);
  EXPECT_EQ(summary->total, 0u);
  EXPECT_EQ(summary->tx_count, 0u);
  auto expected = script_hashes(Keychain::External, 0, 19);
  // Merging is enough here because the sets only have to be compared as one; the two keychains'
  // scripts are told apart by their hashes.
  expected.merge(script_hashes(Keychain::Internal, 0, 19));
  // Equality works both ways: a script left out fails the test, and so does a 21st script asked on
  // either keychain.
  EXPECT_EQ(asked_script_hashes(), expected);
  EXPECT_EQ(logged("esplora", "/blocks").size(), 1u);
  EXPECT_EQ(wallet.tip_height(), sim().state()["height"].get<std::uint32_t>());
}

// Index 7 is the last used script, so the twentieth empty one after it is 7 + 20 = 27, and the
// scan may not stop at 19.
TEST_F(EsploraBackend, HistoryAtReceiveIndex7ReachesTheTwentiethEmptyScriptAfterIt) {
  fund(Keychain::External, 7, 30'000);
  fund(Keychain::Internal, 0, 4'000, /*confirmed=*/false);
  auto wallet = test_wallet();
  auto summary = esplora_sync(wallet, sim().esplora_url(), std::nullopt, options());
  ASSERT_TRUE(summary) << summary.error().message;
  EXPECT_EQ(summary->confirmed, 30'000u);
  // Only the sum is compared, so the test holds whichever kind of pending the unconfirmed 4 000 is
  // counted as.
  EXPECT_EQ(summary->trusted_pending + summary->untrusted_pending, 4'000u);
  EXPECT_EQ(summary->tx_count, 2u);
  EXPECT_EQ(wallet.keychains().last_used(Keychain::External), 7u);
  const auto asked = asked_script_hashes();
  const auto through_27 = script_hashes(Keychain::External, 0, 27);
  // std::includes needs sorted ranges, which sets give. It checks for a subset because the asked
  // hashes also hold those of the internal keychain.
  EXPECT_TRUE(std::includes(asked.begin(), asked.end(), through_27.begin(), through_27.end()));
  for (const auto& tx : wallet.transactions()) EXPECT_TRUE(tx.fee.has_value()) << "fee unknown";
}

TEST_F(EsploraBackend, LongHistoryIsFollowedThroughItsPages) {
  // Esplora gives 25 confirmed transactions a page, so 30 take the script's first list and one
  // further page. That page holds only 5, and no third request may follow it.
  for (int i = 0; i < 30; ++i) fund(Keychain::External, 0, 1'000 + i);
  auto wallet = test_wallet();
  auto summary = esplora_sync(wallet, sim().esplora_url(), std::nullopt, options());
  ASSERT_TRUE(summary) << summary.error().message;
  EXPECT_EQ(summary->tx_count, 30u);
  EXPECT_EQ(logged("esplora", "/txs/chain/").size(), 1u);
}

TEST_F(EsploraBackend, EachConfirmationIsProvenAgainstOneHeaderPerBlock) {
  // Two payments mined into one block, a third into a block of its own.
  fund(Keychain::External, 0, 11'000, /*confirmed=*/false);
  fund(Keychain::External, 1, 12'000, /*confirmed=*/false);
  // Both unconfirmed payments are still in the mempool at this point, so this one block takes them
  // together. Funding either as confirmed would spread them over two blocks and break the header
  // count below.
  sim().post("/mine", {{"count", 1}});
  fund(Keychain::External, 2, 13'000);
  auto wallet = test_wallet();
  auto summary = esplora_sync(wallet, sim().esplora_url(), std::nullopt, options());
  ASSERT_TRUE(summary) << summary.error().message;
  EXPECT_EQ(summary->confirmed, 36'000u);
  // Proofs go by transaction and headers by block: three payments need three proofs, but the first
  // two share a header, which leaves two.
  EXPECT_EQ(logged("esplora", "/merkle-proof").size(), 3u);
  EXPECT_EQ(logged("esplora", "/header").size(), 2u);
}

// Slow answers show how many requests the scan keeps open: the stream fills
// all 5 slots and never opens a sixth, whatever the answers ask for next.
// Each answer waits long enough that the slots overlap at the server even
// when a loaded machine is slow to send the next request.
TEST_F(EsploraBackend, KeepsFiveRequestsInFlightAndNeverMore) {
  // Indexes 0, 3, ... 27 make 10 payments, and the internal one below makes the 11 expected. Each
  // find moves the end of the scan further out, so new requests keep coming up while others are
  // still open.
  for (std::uint32_t i = 0; i < 30; i += 3) fund(Keychain::External, i, 10'000 + i);
  fund(Keychain::Internal, 4, 5'000);
  // A count of -1 keeps the rule in force for every request of the scan.
  sim().add_fault({{"server", "esplora"}, {"action", "latency"}, {"latency_ms", 150}, {"count", -1}});
  auto wallet = test_wallet();
  auto summary = esplora_sync(wallet, sim().esplora_url(), std::nullopt, options());
  ASSERT_TRUE(summary) << summary.error().message;
  EXPECT_EQ(summary->tx_count, 11u);
  int most = 0;
  for (const auto& entry : logged("esplora", "/")) most = std::max(most, entry.value("in_flight", 0));
  // The peak must be met exactly: a scan that opened fewer slots would fail here as well as one
  // that opened more.
  EXPECT_EQ(most, static_cast<int>(ESPLORA_PARALLEL_REQUESTS));
}

TEST_F(EsploraBackend, Status503IsRepeatedOnceAfter256MillisecondsThenFails) {
  // The fault stays for good, so the repeat meets it too. Were it used up by the first request,
  // the sync would succeed.
  sim().add_fault(
      {{"server", "esplora"}, {"match", "^/blocks$"}, {"action", "status"}, {"status", 503}, {"count", -1}});
  auto wallet = test_wallet();
  auto summary = esplora_sync(wallet, sim().esplora_url(), std::nullopt, options());
  ASSERT_FALSE(summary);
  EXPECT_TRUE(summary.error().message.starts_with("HTTP status 503")) << summary.error().message;
  const auto blocks = logged("esplora", "/blocks");
  // Has to stop the test on a mismatch, since the next line indexes both entries.
  ASSERT_EQ(blocks.size(), 2u);
  // The bound sits a little under 256 because both times are whole milliseconds taken at the
  // server, not at the client that does the waiting.
  EXPECT_GE(blocks[1]["time_ms"].get<int>() - blocks[0]["time_ms"].get<int>(), 250);
  EXPECT_EQ(wallet.tip_height(), 0u);
}

TEST_F(EsploraBackend, Status404FailsWithoutARepeat) {
  // Without a count the rule is spent after one request. A repeat would therefore get the true
  // list of blocks and the sync would succeed, which the assertion below rules out.
  sim().add_fault({{"server", "esplora"}, {"match", "^/blocks$"}, {"action", "status"}, {"status", 404}});
  auto wallet = test_wallet();
  auto summary = esplora_sync(wallet, sim().esplora_url(), std::nullopt, options());
  ASSERT_FALSE(summary);
  EXPECT_TRUE(summary.error().message.starts_with("HTTP status 404")) << summary.error().message;
  EXPECT_EQ(logged("esplora", "/blocks").size(), 1u);
}

TEST_F(EsploraBackend, BrokenOrSlowAnswersAreRefused) {
  struct Case {
    const char* name;
    nlohmann::json rule;
    std::string message_part;
    // Only the stalled case shortens this, so that it ends after 2 seconds; the other cases fail
    // on the answer itself, long before 10.
    std::chrono::milliseconds timeout = std::chrono::seconds(10);
  } cases[] = {
      {"malformed list", {{"match", "/txs$"}, {"action", "malformed"}}, "malformed answer"},
      {"oversized list",
       {{"match", "/txs$"}, {"action", "oversized"}, {"size", 5 << 20}},
       "answer larger than 4194304 bytes"},
      {"oversized without length",
       {{"match", "/txs$"}, {"action", "oversized"}, {"size", 5 << 20}, {"chunked", true}},
       "answer larger than 4194304 bytes"},
      {"stalled list",
       {{"match", "/txs$"}, {"action", "stall"}},
       "timed out",
       std::chrono::milliseconds(2000)},
  };
  fund(Keychain::External, 0, 10'000);
  for (auto& c : cases) {
    // Cases share one server, so a rule left over from the case before could answer in place of
    // this one's.
    sim().clear_faults();
    c.rule["server"] = "esplora";
    sim().add_fault(c.rule);
    auto wallet = test_wallet();
    auto summary = esplora_sync(wallet, sim().esplora_url(), std::nullopt, options(c.timeout));
    ASSERT_FALSE(summary) << c.name;
    EXPECT_NE(summary.error().message.find(c.message_part), std::string::npos)
        << c.name << ": " << summary.error().message;
    // A failed attempt must leave the wallet as it was, even though the server does hold a payment
    // to it.
    EXPECT_TRUE(wallet.transactions().empty()) << c.name;
  }
}

TEST_F(EsploraBackend, CertificateForAnotherNameIsRefused) {
  auto wallet = test_wallet();
  auto summary = esplora_sync(wallet, sim().esplora_wrongname_url(), std::nullopt, options());
  ASSERT_FALSE(summary);
  // An empty filter matches any path, so this says that no HTTP request at all got through: the
  // connection ended at the certificate, before any script hash was sent.
  EXPECT_TRUE(logged("esplora", "").empty());
}

TEST_F(EsploraBackend, BroadcastRefusedCarriesStatusAndText) {
  bitcoin::Transaction tx;
  // Spends an output of a made-up transaction id, which no node knows, so the broadcast is bound
  // to be refused.
  tx.inputs.push_back({{bitcoin::Hash256{2}, 0}, {}, bitcoin::SEQUENCE_RBF_ENABLED, {}});
  tx.outputs.push_back({1000, test_script(Keychain::External, 0)});
  auto sent = esplora_broadcast(tx, sim().esplora_url(), std::nullopt, options());
  ASSERT_FALSE(sent);
  EXPECT_TRUE(sent.error().message.starts_with("HTTP status 400: sendrawtransaction RPC error"))
      << sent.error().message;
  // One entry means that a refused broadcast is not sent again.
  EXPECT_EQ(logged("esplora", "/tx").size(), 1u);
}

TEST_F(EsploraBackend, BroadcastIsJudgedByTheIdItAnswers) {
  // A payment the server's mempool already holds is accepted again, as by a node.
  const auto funded = sim().post(
      "/fund",
      {{"script_hex", test_script_hex(Keychain::External, 0)}, {"amount", 40'000}, {"confirmed", false}});
  // Sent back exactly as the server made it, so the id computed from it is the txid the server
  // reports.
  const auto tx = *bitcoin::parse_transaction(*bitcoin::from_hex(funded["hex"].get<std::string>()));
  const std::string txid = funded["txid"].get<std::string>();
  // Has the length and digits of a real txid, so only a comparison with the transaction's own id
  // can refuse it.
  const std::string other(64, 'b');
  struct Case {
    const char* name;
    nlohmann::json rule;  // none: the server as it is
    std::string message;  // empty: accepted
  } cases[] = {
      {"accepted", nullptr, ""},
      // A JSON text is not the bare id either.
      {"accepted under another txid",
       {{"match", "^/tx$"}, {"action", "result"}, {"result", other}},
       "server answered the broadcast with \"\\\"" + other + "\\\"\" instead of the transaction id " + txid},
      {"accepted without a txid",
       {{"match", "^/tx$"}, {"action", "result"}, {"result", true}},
       "server answered the broadcast with \"true\" instead of the transaction id " + txid},
  };
  for (auto& c : cases) {
    sim().clear_faults();
    // The accepted case has no rule and must not be given a "server" field, which would turn its
    // null into an object and install a fault.
    if (!c.rule.is_null()) {
      c.rule["server"] = "esplora";
      sim().add_fault(c.rule);
    }
    const auto sent = esplora_broadcast(tx, sim().esplora_url(), std::nullopt, options());
    if (c.message.empty()) {
      EXPECT_TRUE(sent) << c.name << ": " << sent.error().message;
    } else {
      ASSERT_FALSE(sent) << c.name;
      EXPECT_EQ(sent.error().message, c.message) << c.name;
      // The server took the request without naming this transaction, so the caller may treat it
      // neither as sent nor as not sent. A plain refusal would invite paying a second time.
      EXPECT_EQ(sent.error().kind, talvo::ErrorKind::unknown_outcome) << c.name << ": may have gone out";
    }
  }
}

}  // namespace
}  // namespace network::testing
