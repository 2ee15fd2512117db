// The connection strategy over real backends: which servers are contacted on
// each route and in which order, the messages, and where a broadcast goes.
#include "network/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include "backend_test_support.h"
#include "temp_folder.h"
#include "bitcoin/bip39.h"
#include "wallet/lifecycle.h"

namespace network::testing {
namespace {

using chain::Keychain;

using Strategy = ChainsimTest;

// Funds external address 1 and gives both kinds of backend a server that could serve the sync, so
// the Electrum request count is what shows which route was taken.
TEST_F(Strategy, DirectRouteTriesEsploraFirstAndStopsAtTheFirstSuccess) {
  fund(Keychain::External, 1, 25'000);
  // The first list holds the Electrum servers, the second the Esplora servers. The failing Esplora
  // URL comes first, so success at the second one shows that a failed attempt moves on within the
  // same kind before the other kind is tried.
  const EndpointTables tables{{sim().electrum_url()}, {sim().esplora_wrongname_url(), sim().esplora_url()}};
  auto wallet = test_wallet();
  auto summary = wallet::sync_direct(wallet, tables, options());
  ASSERT_TRUE(summary) << summary.error().message;
  EXPECT_EQ(summary->kind, network::BackendKind::Esplora);
  EXPECT_EQ(summary->endpoint, sim().esplora_url());
  EXPECT_EQ(summary->confirmed, 25'000u);
  EXPECT_EQ(requests_at("electrum"), 0) << "no Electrum server is contacted";
}

// With one failing server of each kind, the error must read "all configured backends failed
// [Esplora URL: reason | Electrum URL: reason]".
TEST_F(Strategy, DirectRouteFailingEverywhereNamesEveryAttemptInOrder) {
  const EndpointTables tables{{sim().electrum_wrongname_url()}, {sim().esplora_wrongname_url()}};
  auto wallet = test_wallet();
  auto summary = wallet::sync_direct(wallet, tables, options());
  ASSERT_FALSE(summary);
  const std::string& message = summary.error().message;
  // Only the frame, the order and the URLs are compared. The reason after each URL is left open,
  // which is why the message is checked in three pieces.
  EXPECT_TRUE(
      message.starts_with("all configured backends failed [Esplora " + sim().esplora_wrongname_url() + ": "))
      << message;
  EXPECT_NE(message.find(" | Electrum " + sim().electrum_wrongname_url() + ": "), std::string::npos)
      << message;
  EXPECT_TRUE(message.ends_with("]"));
}

// Each answer takes 700 ms. The flag goes up at 300 ms, while the first answer is still awaited,
// and the 1200 ms limit runs out after one answer but before a second could arrive. Both stops
// therefore land inside a scan, and only the error kind tells them apart.
TEST_F(Strategy, AStoppedSyncTellsByItsKindWhetherItWasCancelledOrRanOutOfTime) {
  using namespace std::chrono_literals;
  struct Case {
    const char* name;
    bool cancel;
    std::chrono::milliseconds attempt_limit;
    talvo::ErrorKind kind;
  };
  // The 60 s limit in the cancel case is far beyond the 300 ms at which the flag is raised, so a
  // time-out cannot be mistaken for the cancellation.
  const Case cases[] = {
      {"cancel raised during the scan", true, 60s, talvo::ErrorKind::cancelled},
      {"every attempt past its time limit", false, 1200ms, talvo::ErrorKind::timeout},
  };
  fund(Keychain::External, 0, 5'000);
  const EndpointTables tables{{sim().electrum_url()}, {sim().esplora_url()}};
  for (const Case& c : cases) {
    // Every answer slow, so that the stop comes in the middle of a scan.
    sim().clear_faults();
    // Both kinds are slowed because the direct route goes on to Electrum after Esplora. A fast
    // Electrum server would let the time-out case succeed. The count of -1 keeps the fault in
    // force for every answer.
    for (const char* server : {"electrum", "esplora"})
      sim().add_fault({{"server", server}, {"action", "latency"}, {"latency_ms", 700}, {"count", -1}});
    auto o = options(5s);
    o.attempt_limit = c.attempt_limit;
    // The flag is shared between the sync's options and the raising thread, which takes its own
    // copy of the pointer.
    const auto flag = std::make_shared<std::atomic<bool>>(false);
    o.cancel = flag;
    // Declared outside the if so that it lives through the sync. A jthread joins when destroyed,
    // so an ASSERT that returns early still ends the iteration cleanly, where a joinable
    // std::thread would terminate the program.
    std::jthread raiser;
    if (c.cancel)
      raiser = std::jthread([flag] {
        std::this_thread::sleep_for(300ms);
        *flag = true;
      });
    auto wallet = test_wallet();
    auto summary = wallet::sync_direct(wallet, tables, o);
    ASSERT_FALSE(summary) << c.name;
    EXPECT_EQ(summary.error().kind, c.kind) << c.name << ": " << summary.error().message;
    // A stopped scan must leave the wallet as it was built, with no partial chain progress.
    EXPECT_EQ(wallet.tip_height(), 0u) << c.name;
  }
}

// The SOCKS address names a local port on which nothing listens, so both kinds of backend fail at
// the proxy. Both servers are reachable directly, which means a fallback that bypassed the proxy
// would show up in the connection count.
TEST_F(Strategy, TorRouteWithTheListenerClosedNeverConnectsDirectly) {
  const EndpointTables tables{{sim().electrum_url()}, {sim().esplora_url()}};
  const auto before = sim().connections();
  auto wallet = test_wallet();
  std::ostringstream diagnostics;
  auto summary = wallet::sync_via_tor(wallet, "127.0.0.1:" + std::to_string(free_port()), tables, options(),
                                      diagnostics);
  ASSERT_FALSE(summary);
  // On this route Electrum is tried first and Esplora second, the reverse of the direct route.
  EXPECT_TRUE(summary.error().message.starts_with("all configured backends failed through Tor [Electrum "))
      << summary.error().message;
  EXPECT_NE(diagnostics.str().find(
                "All configured Electrum endpoints failed through Tor. Trying Esplora-over-Tor...\n"),
            std::string::npos);
  EXPECT_EQ(sim().connections(), before) << "a server was reached without the proxy";
  EXPECT_EQ(wallet.tip_height(), 0u);
}

// Nothing is funded here, so the transaction spends an output the simulated chain does not have
// and the server answers with an error. That refusal must come back to the caller and not lead to
// an attempt at the Esplora server, although it is running.
TEST_F(Strategy, BroadcastGoesOnlyToTheOneEndpointGiven) {
  bitcoin::Transaction tx;
  tx.inputs.push_back({{bitcoin::Hash256{3}, 0}, {}, bitcoin::SEQUENCE_RBF_ENABLED, {}});
  tx.outputs.push_back({1000, test_script(Keychain::External, 0)});
  auto sent = broadcast_transaction(tx, network::BackendKind::Electrum, sim().electrum_url(),
                                    /*via_tor=*/false, std::nullopt, options());
  ASSERT_FALSE(sent);
  EXPECT_TRUE(sent.error().message.starts_with("Electrum server error: ")) << sent.error().message;
  EXPECT_EQ(requests_at("electrum"), 2);  // the version handshake and the broadcast
  EXPECT_EQ(requests_at("esplora"), 0);
}

// The transaction can stay empty because the missing address has to be noticed before anything is
// sent. Falling back to a direct connection would raise the connection count.
TEST_F(Strategy, BroadcastOnTheTorRouteNeedsTheSocksAddress) {
  bitcoin::Transaction tx;
  const auto before = sim().connections();
  auto sent = broadcast_transaction(tx, network::BackendKind::Esplora, sim().esplora_url(),
                                    /*via_tor=*/true, std::nullopt, options());
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().message, "Tor SOCKS address is missing");
  EXPECT_TRUE(sim().request_log().empty());
  EXPECT_EQ(sim().connections(), before);
}

// The callback decides whether an answer counts. Its failure is handled like a failure of the
// server that gave the answer: the reason goes into the attempt list and the next server is asked.
TEST_F(Strategy, AnAnswerTheWalletDoesNotTakeFailsItsAttemptAndTheNextServerIsTried) {
  fund(Keychain::External, 0, 12'000);
  const EndpointTables tables{{sim().electrum_url()}, {sim().esplora_url()}};
  auto wallet = test_wallet();
  // Records the kind of each answer in the order offered, including the refused one.
  std::vector<BackendKind> offered;
  const TakeAnswer take = [&](const BackendAnswer& answer) -> talvo::Result<void> {
    offered.push_back(answer.kind);
    if (answer.kind == BackendKind::Esplora) return talvo::fail("update refused");
    // The answer's stop check is passed on so that the wallet's work is bound by the same cancel
    // flag and time limit as the attempt.
    return wallet.apply_update(answer.update, answer.stop);
  };
  auto taken = sync_direct(wallet.full_scan_request(), take, tables, options());
  ASSERT_TRUE(taken) << taken.error().message;
  EXPECT_EQ(offered, (std::vector{BackendKind::Esplora, BackendKind::Electrum}));
  EXPECT_EQ(taken->kind, BackendKind::Electrum);
  EXPECT_EQ(taken->endpoint, sim().electrum_url());
  // The balance comes from the Electrum answer alone, since the Esplora one was refused before it
  // touched the wallet.
  EXPECT_EQ(wallet.balance().confirmed, 12'000u);

  // When every answer is refused, the error lists the callback's own text as the reason for each
  // server, in the order tried.
  const TakeAnswer refuse_all = [](const BackendAnswer&) { return talvo::fail("update refused"); };
  auto refused = sync_direct(wallet.full_scan_request(), refuse_all, tables, options());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "all configured backends failed [Esplora " + sim().esplora_url() +
                                         ": update refused | Electrum " + sim().electrum_url() +
                                         ": update refused]");
}

// The trusted roots are read once, when the sync starts: an attempt after the
// CA file is gone still trusts it, where reading it per attempt would fail.
TEST_F(Strategy, TheAttemptsOfOneSyncShareTheRootsReadAtItsStart) {
  // The test deletes the CA file midway, so it works on a copy and leaves the simulator's own file
  // alone.
  fund(Keychain::External, 0, 12'000);
  const talvo::test::TempFolder folder("roots");
  const auto ca_copy = folder.path / "ca.pem";
  std::filesystem::copy_file(sim().ca_file(), ca_copy);
  auto o = options();
  o.ca_file = ca_copy.string();
  const EndpointTables tables{{sim().electrum_url()}, {sim().esplora_url()}};
  auto wallet = test_wallet();
  const TakeAnswer take = [&](const BackendAnswer& answer) -> talvo::Result<void> {
    if (answer.kind == BackendKind::Esplora) {
      // Removed while the Esplora answer is being handled, which is before the Electrum attempt
      // begins its connection. Electrum can then only succeed with roots already in memory.
      std::filesystem::remove(ca_copy);
      return talvo::fail("update refused");
    }
    return wallet.apply_update(answer.update, answer.stop);
  };
  auto taken = sync_direct(wallet.full_scan_request(), take, tables, o);
  ASSERT_TRUE(taken) << taken.error().message;
  EXPECT_EQ(taken->kind, BackendKind::Electrum);
  EXPECT_EQ(wallet.balance().confirmed, 12'000u);
  // Without this guard the second sync could fail for another reason, or not at all, and prove
  // nothing about rereading the file.
  ASSERT_FALSE(std::filesystem::exists(ca_copy));
  // A new sync reads the roots again and finds the file gone.
  auto next = sync_direct(wallet.full_scan_request(), take, tables, o);
  ASSERT_FALSE(next);
  // The error must name the path, so that a user can see which file could not be read.
  EXPECT_NE(next.error().message.find(ca_copy.string()), std::string::npos) << next.error().message;
}

// The wallet looks at the stop check while it orders unconfirmed payments.
TEST_F(Strategy, CancelRaisedWhileTheWalletAppliesStopsTheApplyAndTheRun) {
  // The payment is left unconfirmed because ordering such payments is where the wallet consults
  // the stop check. With a confirmed one the apply might finish without noticing the flag.
  fund(Keychain::External, 0, 12'000, /*confirmed=*/false);
  const EndpointTables tables{{sim().electrum_url()}, {sim().esplora_url()}};
  auto wallet = test_wallet();
  const auto cancel = std::make_shared<std::atomic<bool>>(false);
  auto o = options();
  o.cancel = cancel;
  const TakeAnswer take = [&](const BackendAnswer& answer) {
    // Raised only once a complete Esplora answer is in hand, so the cancellation is met by the
    // apply and not by the scan.
    cancel->store(true);
    return wallet.apply_update(answer.update, answer.stop);
  };
  auto taken = sync_direct(wallet.full_scan_request(), take, tables, o);
  ASSERT_FALSE(taken);
  // Electrum still gets its entry in the list, with "cancelled" as the reason, even though its
  // server was never asked.
  EXPECT_EQ(taken.error().message, "all configured backends failed [Esplora " + sim().esplora_url() +
                                       ": cancelled | Electrum " + sim().electrum_url() + ": cancelled]");
  EXPECT_EQ(requests_at("electrum"), 0) << "no server is asked once the flag is up";
  EXPECT_EQ(wallet.tip_height(), 0u);
}

// The time limit covers the apply as well as the network part, and it is counted afresh for each
// attempt. If, say, the first attempt begins 0.3 s after the start, its deadline is at 5.3 s and
// the apply at 6 s is too late, while Electrum then has a full 5 s of its own.
TEST_F(Strategy, ApplyPastTheAttemptsDeadlineFailsItAndTheNextAttemptHasItsOwn) {
  fund(Keychain::External, 0, 12'000, /*confirmed=*/false);
  const EndpointTables tables{{sim().electrum_url()}, {sim().esplora_url()}};
  auto wallet = test_wallet();
  auto o = options();
  o.attempt_limit = std::chrono::seconds(5);
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::string> applies;
  const TakeAnswer take = [&](const BackendAnswer& answer) {
    // The Esplora attempt's wallet is slow: its apply begins after the limit
    // (with room for the sync's reading of the trusted roots before it).
    if (answer.kind == BackendKind::Esplora)
      std::this_thread::sleep_until(started + o.attempt_limit + std::chrono::seconds(1));
    auto applied = wallet.apply_update(answer.update, answer.stop);
    applies.push_back(applied ? "applied" : applied.error().message);
    return applied;
  };
  auto taken = sync_direct(wallet.full_scan_request(), take, tables, o);
  ASSERT_TRUE(taken) << taken.error().message;
  // The first entry shows that the wallet itself stopped on the passed deadline, and the second
  // that the failed apply did not spoil the wallet for the next answer.
  EXPECT_EQ(applies, (std::vector<std::string>{std::string(DEADLINE_PASSED), "applied"}));
  EXPECT_EQ(taken->kind, BackendKind::Electrum);
  // An unconfirmed payment from outside the wallet counts as untrusted pending, not as confirmed
  // balance.
  EXPECT_EQ(wallet.balance().untrusted_pending, 12'000u);
}

// No tables or options are passed, so the servers and the CA file have to come from the two
// variables.
TEST_F(Strategy, OwnServersFromTheEnvironmentReplaceThePublicOnes) {
  fund(Keychain::External, 0, 9'000);
  talvo::test::set_environment("TALVO_WALLET_ENDPOINTS", sim().electrum_url());
  talvo::test::set_environment("TALVO_WALLET_CA_FILE", sim().ca_file());
  auto wallet = test_wallet();
  auto summary = wallet::sync_direct(wallet);
  // Both variables are cleared before the first ASSERT, because a failing ASSERT returns at once
  // and would leave them set for later tests in this process.
  talvo::test::set_environment("TALVO_WALLET_ENDPOINTS", std::nullopt);
  talvo::test::set_environment("TALVO_WALLET_CA_FILE", std::nullopt);
  ASSERT_TRUE(summary) << summary.error().message;
  EXPECT_EQ(summary->endpoint, sim().electrum_url());
  EXPECT_EQ(summary->confirmed, 9'000u);
}

}  // namespace
}  // namespace network::testing

namespace network::testing {
namespace {

// The wallet the program builds from a phrase, on its real BIP84 addresses.
TEST_F(Strategy, LoadedWalletFromAPhraseSynchronisesItsFirstAddress) {
  // A well-known BIP39 test phrase whose last word carries a valid checksum.
  auto phrase = bitcoin::parse_mnemonic(
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
  ASSERT_TRUE(phrase);
  auto loaded = wallet::build_wallet(*phrase, bitcoin::NetworkKind::Signet);
  ASSERT_TRUE(loaded) << loaded.error().message;
  // The address to fund is taken from the wallet itself, so the sync must find a payment on a
  // script derived from the phrase and not on one of the fixture's test scripts.
  const auto addresses = wallet::reveal_first_addresses(*loaded);
  sim().fund(addresses.receive, 33'000);
  talvo::test::set_environment("TALVO_WALLET_ENDPOINTS", sim().esplora_url());
  talvo::test::set_environment("TALVO_WALLET_CA_FILE", sim().ca_file());
  auto summary = wallet::sync_direct(*loaded);
  talvo::test::set_environment("TALVO_WALLET_ENDPOINTS", std::nullopt);
  talvo::test::set_environment("TALVO_WALLET_CA_FILE", std::nullopt);
  ASSERT_TRUE(summary) << summary.error().message;
  EXPECT_EQ(summary->kind, network::BackendKind::Esplora);
  EXPECT_EQ(summary->confirmed, 33'000u);
  // The single funding payment is the only transaction the scan may find.
  EXPECT_EQ(summary->tx_count, 1u);
}

}  // namespace
}  // namespace network::testing
