// The Electrum attempt and broadcast against chainsim: what the scan asks,
// what it brings back, and how it refuses broken, lying or slow servers.
#include <gtest/gtest.h>

#include <set>

#include "backend_test_support.h"
#include "network/electrum_client.h"

namespace network::testing {
namespace {

using chain::Keychain;

// These tests sync a wallet with chainsim over the real Electrum protocol. A test funds scripts or
// sets a fault first, syncs, then checks the summary, the wallet and the server's log. Asked
// script hashes are read back from the logged history requests and compared with hashes derived
// the way the wallet derives its scripts. Being sets, they show which scripts were asked, not how
// often or in what order. The fixture clears the log before each test, but a second sync within
// one test adds to it.
std::set<std::string> asked_script_hashes() {
  std::set<std::string> hashes;
  for (const auto& entry : ChainsimTest::logged("electrum", "blockchain.scripthash.get_history"))
    hashes.insert(entry["params"][0].get<std::string>());
  return hashes;
}

// Both ends are included: 0 to 19 gives twenty hashes.
std::set<std::string> script_hashes(Keychain keychain, std::uint32_t from, std::uint32_t to) {
  std::set<std::string> hashes;
  for (std::uint32_t i = from; i <= to; ++i) hashes.insert(test_script_hash(keychain, i));
  return hashes;
}

// std::includes needs both ranges sorted, which a std::set's iteration order provides.
bool contains_all(const std::set<std::string>& set, const std::set<std::string>& subset) {
  return std::includes(set.begin(), set.end(), subset.begin(), subset.end());
}

using ElectrumBackend = ChainsimTest;

TEST_F(ElectrumBackend, FreshWalletAsksScripts0To19OfEachKeychainInOneRoundTrip) {
  auto wallet = test_wallet();
  TransportStats stats;
  auto o = options();
  // The options hold only a pointer, so stats must outlive the sync.
  o.stats = &stats;
  auto summary = electrum_sync(wallet, sim().electrum_url(), std::nullopt, o);
  ASSERT_TRUE(summary) << summary.error().message;
  EXPECT_EQ(summary->kind, network::BackendKind::Electrum);
  EXPECT_EQ(summary->endpoint, sim().electrum_url());
  EXPECT_EQ(summary->total, 0u);
  EXPECT_EQ(summary->tx_count, 0u);

  // Twenty scripts of each keychain make forty hashes. Equality also rules out a request for
  // script 20 or beyond.
  auto expected = script_hashes(Keychain::External, 0, 19);
  expected.merge(script_hashes(Keychain::Internal, 0, 19));
  EXPECT_EQ(asked_script_hashes(), expected);
  EXPECT_EQ(stats.round_trips, 1u);
  const auto log = sim().request_log();
  ASSERT_FALSE(log.empty());
  // The handshake must be the first request in the log; the second parameter of server.version is
  // the protocol version the client asks for.
  EXPECT_EQ(log[0]["method"], "server.version");
  EXPECT_EQ(log[0]["params"][1], "1.4");
  // The chain part reached the wallet: its tip is the server's.
  EXPECT_EQ(wallet.tip_height(), sim().state()["height"].get<std::uint32_t>());
}

TEST_F(ElectrumBackend, HistoryAtTheLastScriptOfTheWindowIsFollowedByATwiceLargerOne) {
  // Index 19 is the last script of the first window, so twenty empty scripts in a row can only be
  // completed by a further round.
  fund(Keychain::External, 19, 50'000);
  auto wallet = test_wallet();
  auto summary = electrum_sync(wallet, sim().electrum_url(), std::nullopt, options());
  ASSERT_TRUE(summary) << summary.error().message;
  EXPECT_EQ(summary->confirmed, 50'000u);
  EXPECT_EQ(summary->tx_count, 1u);
  EXPECT_EQ(wallet.keychains().last_used(Keychain::External), 19u);
  // The 20th empty script is 39; the window grows by twice its first 20.
  auto expected = script_hashes(Keychain::External, 0, 59);
  // The change keychain has no history and stops at its first twenty scripts: the windows grow
  // separately.
  expected.merge(script_hashes(Keychain::Internal, 0, 19));
  EXPECT_EQ(asked_script_hashes(), expected);
}

TEST_F(ElectrumBackend, HistoryAtReceiveIndex30AloneLiesBeyondTheStopGap) {
  // Scripts 0 to 19 are twenty without history: the scan ends there.
  fund(Keychain::External, 30, 50'000);
  auto wallet = test_wallet();
  auto summary = electrum_sync(wallet, sim().electrum_url(), std::nullopt, options());
  ASSERT_TRUE(summary) << summary.error().message;
  EXPECT_EQ(summary->tx_count, 0u);
  EXPECT_FALSE(asked_script_hashes().contains(test_script_hash(Keychain::External, 20)));
}

TEST_F(ElectrumBackend, HistoryAtReceiveIndex30FollowingUsedScriptsIsFound) {
  // The payment at 15 bridges the gap: twenty empty scripts after it would end at 35, so the scan
  // gets as far as 30.
  fund(Keychain::External, 15, 1'000);
  fund(Keychain::External, 30, 50'000);
  auto wallet = test_wallet();
  auto summary = electrum_sync(wallet, sim().electrum_url(), std::nullopt, options());
  ASSERT_TRUE(summary) << summary.error().message;
  EXPECT_EQ(summary->confirmed, 51'000u);
  EXPECT_EQ(wallet.keychains().last_used(Keychain::External), 30u);
  const auto asked = asked_script_hashes();
  // With 30 as the last used script, the twenty empty ones after it are 31 to 50, so everything up
  // to 50 must have been asked. The check is for a subset because the grown window may reach
  // further.
  EXPECT_TRUE(contains_all(asked, script_hashes(Keychain::External, 0, 50)));
  // History at 15 grew the window to 60; history at 30 lies well inside it.
  EXPECT_FALSE(asked.contains(test_script_hash(Keychain::External, 60)));
}

TEST_F(ElectrumBackend, ConfirmedAndMempoolPaymentsWithFeesKnown) {
  fund(Keychain::External, 0, 70'000, /*confirmed=*/true);
  fund(Keychain::External, 1, 20'000, /*confirmed=*/false);
  auto wallet = test_wallet();
  auto summary = electrum_sync(wallet, sim().electrum_url(), std::nullopt, options());
  ASSERT_TRUE(summary) << summary.error().message;
  EXPECT_EQ(summary->confirmed, 70'000u);
  EXPECT_EQ(summary->untrusted_pending, 20'000u);
  EXPECT_EQ(summary->total, 90'000u);
  EXPECT_EQ(summary->tx_count, 2u);
  // A transaction does not state its fee: it is the value of the inputs less that of the outputs,
  // and an input only names the output it spends. A known fee therefore takes more than the
  // payment itself.
  for (const auto& tx : wallet.transactions()) EXPECT_TRUE(tx.fee.has_value()) << "fee unknown";
}

TEST_F(ElectrumBackend, ShuffledAnswersAreMatchedById) {
  fund(Keychain::External, 3, 10'000);
  fund(Keychain::Internal, 2, 5'000, false);
  // With answers out of order, matching them by position would give histories to the wrong
  // scripts. The fixture turns shuffling off again before the next test.
  sim().post("/shuffle", {{"enabled", true}, {"seed", 7}});
  auto wallet = test_wallet();
  auto summary = electrum_sync(wallet, sim().electrum_url(), std::nullopt, options());
  ASSERT_TRUE(summary) << summary.error().message;
  // The total covers both the confirmed 10 000 and the unconfirmed 5 000, so losing either answer
  // shows.
  EXPECT_EQ(summary->total, 15'000u);
}

TEST_F(ElectrumBackend, CertificateForAnotherNameFailsBeforeAnyRequest) {
  auto wallet = test_wallet();
  auto summary = electrum_sync(wallet, sim().electrum_wrongname_url(), std::nullopt, options());
  ASSERT_FALSE(summary);
  EXPECT_NE(summary.error().message.find("localhost"), std::string::npos) << summary.error().message;
  // The connection must fail at the certificate, before the client has named a script to a server
  // it could not verify.
  EXPECT_TRUE(logged("electrum", "").empty());
}

TEST_F(ElectrumBackend, WithoutTheTestAuthorityTheCertificateIsRefused) {
  auto wallet = test_wallet();
  auto o = options();
  // options() names chainsim's own authority; without it nothing vouches for the test certificate.
  o.ca_file.reset();
  EXPECT_FALSE(electrum_sync(wallet, sim().electrum_url(), std::nullopt, o));
  EXPECT_TRUE(logged("electrum", "").empty());
}

TEST_F(ElectrumBackend, StalledServerFailsAfterTheTimeLimitLeavingTheWalletAlone) {
  fund(Keychain::External, 0, 10'000);
  // A merkle proof is asked only for a confirmed transaction, hence the payment above. By then the
  // histories have been answered, so the untouched wallet below shows that a partly finished scan
  // is not applied.
  sim().add_fault({{"server", "electrum"}, {"match", "get_merkle"}, {"action", "stall"}});
  auto wallet = test_wallet();
  const auto started = std::chrono::steady_clock::now();
  auto summary =
      electrum_sync(wallet, sim().electrum_url(), std::nullopt, options(std::chrono::milliseconds(400)));
  ASSERT_FALSE(summary);
  EXPECT_EQ(summary.error().message, "Made one or multiple attempts, all errored:\n");
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(400));
  EXPECT_EQ(wallet.tip_height(), 0u);
  EXPECT_TRUE(wallet.transactions().empty());
}

TEST_F(ElectrumBackend, BrokenAnswersAreRefused) {
  // Each rule is one fault and the start of the error it must cause; only the start is compared
  // because some messages go on with an id. The dollar sign in the transaction rule keeps it from
  // matching get_merkle as well.
  struct Case {
    const char* name;
    nlohmann::json rule;
    std::string message_start;
  } cases[] = {
      {"malformed history",
       {{"match", "get_history"}, {"action", "malformed"}},
       "Made one or multiple attempts, all errored:\n"},
      {"oversized history",
       {{"match", "get_history"}, {"action", "oversized"}, {"size", 2 << 20}},
       "Made one or multiple attempts, all errored:\n"},
      {"connection closed mid-answer",
       {{"match", "headers.subscribe"}, {"action", "close"}},
       "Made one or multiple attempts, all errored:\n"},
      {"wrong transaction for a txid",
       {{"match", "transaction.get$"}, {"action", "wrong_tx"}},
       "server sent a transaction that does not match the id "},
      {"merkle proof that does not fold",
       {{"match", "get_merkle"}, {"action", "wrong_merkle"}},
       "server's merkle proof does not confirm transaction "},
      {"server error answer",
       {{"match", "get_history"}, {"action", "error"}, {"code", 1}, {"message", "history too large"}},
       "Electrum server error: {\"code\":1,\"message\":\"history too large\"}"},
  };
  // One confirmed payment serves all cases, since clearing faults leaves the chain as it is.
  // Without it no transaction or merkle proof would be requested and those rules would never act.
  fund(Keychain::External, 0, 10'000);
  for (auto& c : cases) {
    sim().clear_faults();
    c.rule["server"] = "electrum";
    sim().add_fault(c.rule);
    // A new wallet for each case makes the checks for no transactions and height 0 speak for that
    // case alone.
    auto wallet = test_wallet();
    auto summary = electrum_sync(wallet, sim().electrum_url(), std::nullopt, options());
    ASSERT_FALSE(summary) << c.name;
    EXPECT_TRUE(summary.error().message.starts_with(c.message_start))
        << c.name << ": " << summary.error().message;
    EXPECT_TRUE(wallet.transactions().empty()) << c.name;
    EXPECT_EQ(wallet.tip_height(), 0u) << c.name;
  }
}

TEST_F(ElectrumBackend, ServerOfAnotherNetworkCannotConnect) {
  // This replaces the fixture's signet chain. The two networks have different genesis blocks, so
  // the server's chain shares no block with the signet wallet's.
  sim().post("/reset", {{"network", "bitcoin"}, {"blocks", 20}});
  auto wallet = test_wallet(bitcoin::NetworkKind::Signet);
  auto summary = electrum_sync(wallet, sim().electrum_url(), std::nullopt, options());
  ASSERT_FALSE(summary);
  EXPECT_TRUE(summary.error().message.starts_with(
      "introduced chain cannot connect with the original chain, try include height "))
      << summary.error().message;
  EXPECT_EQ(wallet.tip_height(), 0u);
}

TEST_F(ElectrumBackend, ReorganisationBetweenTwoSyncsIsFollowed) {
  const std::string txid = fund(Keychain::External, 0, 10'000);
  auto wallet = test_wallet();
  ASSERT_TRUE(electrum_sync(wallet, sim().electrum_url(), std::nullopt, options()));
  ASSERT_EQ(wallet.balance().confirmed, 10'000u);
  // The block holding the payment is replaced by two without it.
  sim().post("/reorg", {{"depth", 1}, {"blocks", 2}, {"drop_txids", {txid}}});
  // The same wallet syncs again, so it has to give up a block and a payment it already holds, not
  // merely add new ones.
  auto summary = electrum_sync(wallet, sim().electrum_url(), std::nullopt, options());
  ASSERT_TRUE(summary) << summary.error().message;
  EXPECT_EQ(summary->confirmed, 0u);
  EXPECT_EQ(wallet.tip_height(), sim().state()["height"].get<std::uint32_t>());
  // Height alone would not show which branch the wallet is on; the tip's hash does.
  EXPECT_EQ(wallet.local_chain().tip().hash(),
            *bitcoin::txid_from_hex(sim().state()["tip_hash"].get<std::string>()));
}

TEST_F(ElectrumBackend, BroadcastRejectedCarriesTheServerError) {
  bitcoin::Transaction tx;
  // The input spends output 0 of a made-up transaction id and carries no signature, so the server
  // has a reason to refuse it.
  tx.inputs.push_back({{bitcoin::Hash256{1}, 0}, {}, bitcoin::SEQUENCE_RBF_ENABLED, {}});
  tx.outputs.push_back({1000, test_script(Keychain::External, 0)});
  auto sent = electrum_broadcast(tx, sim().electrum_url(), std::nullopt, options());
  ASSERT_FALSE(sent);
  EXPECT_TRUE(sent.error().message.starts_with("Electrum server error: {")) << sent.error().message;
  // A refused broadcast is sent once and not repeated.
  ASSERT_EQ(logged("electrum", "transaction.broadcast").size(), 1u);
}

}  // namespace
}  // namespace network::testing
