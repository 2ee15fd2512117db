// The wallet job from the start of a job to its message: the password checks,
// one job at a time, create then open, wrong passwords, the offline cases and
// a real synchronisation against chainsim.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "app/jobs/wallet_job.h"
#include "app_test_support.h"
#include "chainsim_process.h"

namespace app {
namespace {

using testing::failing_services;
using testing::ServiceCalls;
using testing::set_passwords;
using testing::UiHarness;
using testing::wait_until_idle;

// Splits on whitespace, so repeated, leading or trailing spaces add nothing to the count, and an
// empty text gives 0.
std::size_t word_count(std::string_view text) {
  std::istringstream words{std::string(text)};
  std::size_t count = 0;
  for (std::string word; words >> word;) ++count;
  return count;
}

// The first receive address of the test phrase on Signet.
std::string signet_receive_address() {
  // The label is left blank because only the address is taken from this wallet.
  return testing::make_open_wallet("", bitcoin::NetworkKind::Signet).receive_address;
}

// The first receive address of `phrase` on `network`: tells whether a shown
// phrase is the one the vault holds.
std::string receive_address_of(std::string_view phrase, bitcoin::NetworkKind network) {
  // Failures come back as text in place of the address: an ASSERT cannot be used in a function
  // that returns a value, and this way the caller's EXPECT_EQ prints the cause.
  auto mnemonic = bitcoin::parse_mnemonic(phrase);
  if (!mnemonic) return "not a phrase: " + mnemonic.error().message;
  auto loaded = wallet::build_wallet(*mnemonic, network);
  if (!loaded) return "no wallet: " + loaded.error().message;
  return wallet::reveal_first_addresses(*loaded).receive;
}

// Holds the service calls that wait on it until the test opens it (or a
// minute passes, so that a failing test still ends).
struct Gate {
  // Both fields are atomic because the job's thread and the test's thread use them at the same
  // time.
  std::atomic<bool> open{false};
  // Counts arrivals and is never lowered, so a value of 1 means exactly one service call has
  // reached the gate, even after it has left again.
  std::atomic<int> waiting{0};
  void wait() {
    // Counted before the loop, so the test can see the call arrive while it is still held.
    ++waiting;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!open && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
};

// Draws frames until `done` holds; fails the test after a minute.
template <class Condition>
void frame_until(UiHarness& ui, Condition done) {
  // The steady clock keeps the limit right even when the system time is changed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    // A failed ASSERT only returns from this helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the condition never came true";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The condition is checked again after this frame. When it holds from the start, no frame is
    // drawn at all, so the registry may still be that of an older frame.
    ui.frame();
  }
}

// The harness finds widgets by comparing whole labels, so these three must equal the English texts
// of the interface to the letter.
constexpr const char* BACKUP_TITLE = "IMPORTANT: wallet backup";
constexpr const char* BACKUP_TICK =
    "I wrote down the recovery phrase and understand it is required for recovery";
constexpr const char* BACKUP_DONE = "I SAVED THE PHRASE";

// A harness in English with services that never reach the network.
struct JobHarness {
  // The services are replaced here, before a test can start a job, so that no job begins with the
  // real ones.
  explicit JobHarness(bool use_tor = false) {
    ui.app().language = Language::English;
    ui.app().use_tor = use_tor;
    ui.app().services = failing_services(calls, "no backend here");
  }
  // Shared, because the service functions hold it too and a job's thread may run them after the
  // harness is gone. It is declared before ui, so it exists by the time the constructor body hands
  // it to the services.
  std::shared_ptr<ServiceCalls> calls = std::make_shared<ServiceCalls>();
  UiHarness ui;
};

// Seven is one short of the minimum. The refusal comes from start_wallet_job itself, so no frame
// has to be drawn before checking, and nothing may be written to disk.
TEST(WalletJob, SevenCharactersNeverStartAJob) {
  JobHarness h;
  set_passwords(h.ui.app(), "1234567", "1234567");
  start_wallet_job(h.ui.app());
  EXPECT_FALSE(h.ui.app().busy);
  EXPECT_FALSE(h.ui.app().job_receiver);
  EXPECT_EQ(h.ui.app().status, "Password must be at least 8 characters");
  EXPECT_FALSE(vault_exists());
}

TEST(WalletJob, EightCyrillicLettersCreateAWalletWithItsPhrase) {
  JobHarness h;
  // Eight characters in sixteen bytes.
  set_passwords(h.ui.app(), "абвгдежз", "абвгдежз");
  start_wallet_job(h.ui.app());
  // Busy and the progress text are set before start_wallet_job returns, not by a later frame.
  EXPECT_TRUE(h.ui.app().busy);
  EXPECT_EQ(h.ui.app().status, "Connecting directly…");
  wait_until_idle(h.ui);

  ASSERT_TRUE(h.ui.app().open_wallet);
  const OpenWallet& open = *h.ui.app().open_wallet;
  ASSERT_TRUE(open.new_phrase);
  EXPECT_EQ(word_count(open.new_phrase->as_string_view()), 24u);
  EXPECT_TRUE(h.ui.app().backup_open);
  EXPECT_EQ(open.backend_label, "OFFLINE");
  EXPECT_EQ(open.sync_error, "no backend here");
  // The sync failed, so the summary keeps its zero total, while the wallet and its addresses are
  // there all the same.
  EXPECT_EQ(open.sync.total, 0u);
  // The prefix bc1q marks a native SegWit address on the main network; a Signet address would
  // begin with tb1q.
  EXPECT_TRUE(open.receive_address.starts_with("bc1q"));
  EXPECT_TRUE(open.change_address.starts_with("bc1q"));
  EXPECT_NE(open.receive_address, open.change_address);
  EXPECT_EQ(h.ui.app().status, "Wallet opened offline; sync failed: no backend here");
  EXPECT_TRUE(h.ui.app().password.empty());
  EXPECT_TRUE(h.ui.app().password_confirm.empty());
  EXPECT_TRUE(vault_exists());
  // One failed attempt is enough to open offline; the job does not try again.
  EXPECT_EQ(h.calls->sync_direct, 1);
}

TEST(WalletJob, ConfirmationMustMatchWhenCreating) {
  JobHarness h;
  set_passwords(h.ui.app(), "password1", "password2");
  start_wallet_job(h.ui.app());
  EXPECT_FALSE(h.ui.app().busy);
  EXPECT_EQ(h.ui.app().status, "Passwords do not match");
  EXPECT_FALSE(vault_exists());
}

// The second press comes while the first job is held in its sync. It must change nothing: neither
// the status, nor the typed password, nor the number of syncs.
TEST(WalletJob, TwoQuickPressesStartOneJob) {
  JobHarness h;
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto calls = h.calls;
  h.ui.app().services.sync_direct =
      [calls, release](chain::Wallet&, const network::CancelFlag&) -> talvo::Result<wallet::SyncSummary> {
    ++calls->sync_direct;
    // Holds the sync for at most 2000 x 5 ms, about ten seconds, so the job ends even if the test
    // fails before it sets release.
    for (int i = 0; i < 2000 && !*release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return talvo::fail("held");
  };
  set_passwords(h.ui.app(), "password1", "password1");
  start_wallet_job(h.ui.app());
  // This frame polls the running job and finds no message, so the second press meets a job that
  // has already been through a poll.
  h.ui.frame();
  // A marker text: if the second press got past the busy check, its progress message would replace
  // it.
  h.ui.app().status = "unchanged";
  set_passwords(h.ui.app(), "password2", "password2");
  start_wallet_job(h.ui.app());
  EXPECT_EQ(h.ui.app().status, "unchanged");
  // A job that had started would have taken or emptied the field; the ignored press leaves it as
  // typed.
  EXPECT_EQ(h.ui.app().password.view(), "password2");
  *release = true;
  wait_until_idle(h.ui);
  // Give a second job, had one started, time to reach the backend.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(h.calls->sync_direct, 1);
  ASSERT_TRUE(h.ui.app().open_wallet);
}

TEST(WalletJob, CreateThenOpenCarriesThePhraseOnlyTheFirstTime) {
  JobHarness h;
  set_passwords(h.ui.app(), "password1", "password1");
  start_wallet_job(h.ui.app());
  wait_until_idle(h.ui);
  ASSERT_TRUE(h.ui.app().open_wallet);
  ASSERT_TRUE(h.ui.app().open_wallet->new_phrase);
  // Copied, because the wallet it belongs to is destroyed when the next job starts.
  const std::string first_address = h.ui.app().open_wallet->receive_address;

  // With a vault present the confirmation is not looked at.
  set_passwords(h.ui.app(), "password1", "something else");
  start_wallet_job(h.ui.app());
  // Checked before any frame is drawn, which shows that start_wallet_job closes the wallet and not
  // the poll that takes the result.
  EXPECT_FALSE(h.ui.app().open_wallet) << "a new job closes the open wallet at once";
  wait_until_idle(h.ui);
  ASSERT_TRUE(h.ui.app().open_wallet);
  EXPECT_FALSE(h.ui.app().open_wallet->new_phrase);
  EXPECT_FALSE(h.ui.app().backup_open);
  // The same address means the second job read back the keys that the first one stored.
  EXPECT_EQ(h.ui.app().open_wallet->receive_address, first_address);
}

// The vault opens with "password1", as the next test shows, so "password2" fails at decryption.
// The differing confirmation does not matter because a vault exists.
TEST(WalletJob, WrongPasswordLeavesNoWalletAndEmptyFields) {
  JobHarness h;
  ASSERT_NO_FATAL_FAILURE(testing::write_test_vault());
  // The earlier wallet has to disappear too: a failed password must not leave the old one on
  // screen.
  h.ui.app().open_wallet.emplace(testing::make_open_wallet("ESPLORA · DIRECT"));
  set_passwords(h.ui.app(), "password2", "different");
  start_wallet_job(h.ui.app());
  wait_until_idle(h.ui);
  EXPECT_EQ(h.ui.app().status, "Error: wrong password or damaged wallet file");
  EXPECT_FALSE(h.ui.app().open_wallet);
  EXPECT_TRUE(h.ui.app().password.empty());
  EXPECT_TRUE(h.ui.app().password_confirm.empty());
  // The job stops at the vault and never gets as far as the backend.
  EXPECT_EQ(h.calls->sync_direct, 0);
}

TEST(WalletJob, OpenedVaultTakesItsOwnNetwork) {
  JobHarness h;
  ASSERT_NO_FATAL_FAILURE(testing::write_test_vault());
  // Set to a network other than the vault's, so the checks below can only pass if the stored
  // network replaces the chosen one.
  h.ui.app().network = bitcoin::NetworkKind::Bitcoin;
  set_passwords(h.ui.app(), "password1", "");
  start_wallet_job(h.ui.app());
  wait_until_idle(h.ui);
  ASSERT_TRUE(h.ui.app().open_wallet);
  EXPECT_EQ(h.ui.app().network, bitcoin::NetworkKind::Signet);
  EXPECT_EQ(h.ui.app().open_wallet->receive_address, signet_receive_address());
}

// When the user chose Tor and it cannot start, the job must not reach the backend by another
// route, since that would reveal the user's own address to it. The counters prove that neither
// kind of sync was called.
TEST(WalletJob, TorThatCannotStartOpensOfflineWithoutAnyConnection) {
  JobHarness h(/*use_tor=*/true);
  h.ui.app().services.start_tor =
      [calls = h.calls](const tor::BootstrapWatch&) -> talvo::Result<tor::TorRuntime> {
    ++calls->start_tor;
    return talvo::fail("Tor bootstrap timed out");
  };
  set_passwords(h.ui.app(), "password1", "password1");
  start_wallet_job(h.ui.app());
  EXPECT_EQ(h.ui.app().status, "Starting Snowflake → Tor…");
  wait_until_idle(h.ui);
  ASSERT_TRUE(h.ui.app().open_wallet);
  const OpenWallet& open = *h.ui.app().open_wallet;
  // No Tor runtime exists to be handed over, so the open wallet holds none.
  EXPECT_FALSE(open.tor);
  EXPECT_EQ(open.backend_label, "OFFLINE");
  EXPECT_EQ(open.sync.endpoint, "");
  EXPECT_EQ(h.ui.app().status, "Wallet opened offline; sync failed: Tor bootstrap timed out");
  EXPECT_EQ(h.calls->start_tor, 1);
  EXPECT_EQ(h.calls->sync_via_tor, 0);
  EXPECT_EQ(h.calls->sync_direct, 0) << "never a direct fallback";
}

// A service that returns a failure still gives an offline wallet; one that throws gives an error
// and no wallet. The job has to catch the exception, because one that leaves a thread's function
// ends the whole process, and it has to send a message so that busy is cleared.
TEST(WalletJob, AFaultInsideTheJobStillEndsIt) {
  JobHarness h;
  h.ui.app().services.sync_direct = [](chain::Wallet&,
                                       const network::CancelFlag&) -> talvo::Result<wallet::SyncSummary> {
    throw std::runtime_error("out of something");
  };
  set_passwords(h.ui.app(), "password1", "password1");
  start_wallet_job(h.ui.app());
  wait_until_idle(h.ui);
  EXPECT_EQ(h.ui.app().status, "Error: out of something");
  EXPECT_FALSE(h.ui.app().open_wallet);
}

// A new wallet's phrase must reach the user even when the first sync never
// ends: the window shows it while the job is held in the Tor start (Tor
// route) or in the sync (direct route), before any result.
TEST(WalletJob, ThePhraseIsShownWhileTheFirstSyncStillRuns) {
  // Each route is held in a different service with its own failure text, so the final status also
  // tells which service held the job.
  struct Case {
    bool use_tor;
    const char* progress;
    const char* final_status;
  };
  const Case cases[] = {
      {false, "Connecting directly…", "Wallet opened offline; sync failed: held in the sync"},
      {true, "Starting Snowflake → Tor…", "Wallet opened offline; sync failed: held in the Tor start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    // Each case gets its own harness and so its own empty folder. With a vault left from the case
    // before, the job would open it and there would be no new phrase to show.
    JobHarness h(c.use_tor);
    // Shared with the service functions, so it stays valid for as long as the job's thread may
    // wait on it.
    auto gate = std::make_shared<Gate>();
    h.ui.app().services.start_tor = [gate](const tor::BootstrapWatch&) -> talvo::Result<tor::TorRuntime> {
      gate->wait();
      return talvo::fail("held in the Tor start");
    };
    h.ui.app().services.sync_direct =
        [gate](chain::Wallet&, const network::CancelFlag&) -> talvo::Result<wallet::SyncSummary> {
      gate->wait();
      return talvo::fail("held in the sync");
    };
    set_passwords(h.ui.app(), "password1", "password1");
    start_wallet_job(h.ui.app());
    // One arrival means the job is now inside the held service, past the point where it wrote the
    // vault and sent the phrase.
    ASSERT_NO_FATAL_FAILURE(frame_until(h.ui, [&] { return gate->waiting == 1; }));
    // A new window takes a frame to size itself before it can be clicked.
    h.ui.frame();
    h.ui.frame();

    EXPECT_TRUE(h.ui.app().busy);
    EXPECT_EQ(h.ui.app().status, c.progress);
    // There is no wallet yet, so the window can only draw the phrase from backup_phrase, which
    // arrived ahead of the result.
    EXPECT_FALSE(h.ui.app().open_wallet);
    EXPECT_TRUE(h.ui.shows(BACKUP_TITLE));
    ASSERT_TRUE(h.ui.app().backup_phrase);
    // A copy for the later comparisons, because backup_phrase is emptied when the result arrives.
    const std::string phrase(h.ui.app().backup_phrase->as_string_view());
    EXPECT_EQ(word_count(phrase), 24u);
    EXPECT_TRUE(h.ui.shows_secret(phrase));
    // No word is a label of its own, and the words do not run on in one; a
    // word can be part of a label by chance ("art" in "Starting").
    std::istringstream words{phrase};
    for (std::string word; words >> word;) EXPECT_FALSE(h.ui.find(word)) << word;
    // Finds the end of the second word by searching for a space from just after the first one. For
    // a phrase starting "abandon ability" the spaces are at 7 and 15, and the first 15 characters
    // are the two words.
    const std::size_t second_end = phrase.find(' ', phrase.find(' ') + 1);
    EXPECT_FALSE(h.ui.registry_holds_text(phrase.substr(0, second_end)));
    // The user ticks the box while the job still runs.
    h.ui.click(BACKUP_TICK);
    EXPECT_TRUE(h.ui.app().backup_confirmed);

    // The held service now returns its failure, and the job goes on to send an offline wallet.
    gate->open = true;
    wait_until_idle(h.ui);
    EXPECT_EQ(h.ui.app().status, c.final_status);
    ASSERT_TRUE(h.ui.app().open_wallet);
    const OpenWallet& open = *h.ui.app().open_wallet;
    ASSERT_TRUE(open.new_phrase) << "the open wallet takes over the phrase";
    EXPECT_EQ(open.new_phrase->as_string_view(), phrase);
    EXPECT_FALSE(h.ui.app().backup_phrase);
    // Deriving the address again from the shown words proves that they restore this very wallet,
    // which comparing two copies of the text would not.
    EXPECT_EQ(receive_address_of(phrase, bitcoin::NetworkKind::Bitcoin), open.receive_address)
        << "the shown phrase is the vault's";
    EXPECT_TRUE(h.ui.app().backup_open);
    EXPECT_TRUE(h.ui.app().backup_confirmed) << "the tick set for this phrase stays";
    // Draws the window again after the handover, so the check below sees the phrase as read from
    // the open wallet.
    h.ui.frame();
    EXPECT_TRUE(h.ui.shows_secret(phrase));
    // This works without a second tick only because the first one survived the arrival of the
    // result.
    h.ui.click(BACKUP_DONE);
    EXPECT_FALSE(h.ui.app().backup_open);
    EXPECT_FALSE(h.ui.app().open_wallet->new_phrase);
  }
}

// The phrase has two owners over time, backup_phrase and then the open wallet. Confirming it while
// the first still holds it must also keep it from turning up in the second.
TEST(WalletJob, APhraseConfirmedDuringTheSyncIsNotShownAgain) {
  JobHarness h;
  auto gate = std::make_shared<Gate>();
  h.ui.app().services.sync_direct = [gate](chain::Wallet&,
                                           const network::CancelFlag&) -> talvo::Result<wallet::SyncSummary> {
    gate->wait();
    return talvo::fail("held in the sync");
  };
  set_passwords(h.ui.app(), "password1", "password1");
  start_wallet_job(h.ui.app());
  ASSERT_NO_FATAL_FAILURE(frame_until(h.ui, [&] { return h.ui.shows(BACKUP_TITLE); }));
  // The window has only just appeared; these frames let it take its final size, so the clicks land
  // on its widgets.
  h.ui.frame();
  h.ui.frame();
  h.ui.click(BACKUP_TICK);
  h.ui.click(BACKUP_DONE);
  EXPECT_FALSE(h.ui.app().backup_open);
  EXPECT_FALSE(h.ui.app().backup_phrase) << "released at once";
  // Confirming the phrase leaves the job alone; it is still held at the gate.
  EXPECT_TRUE(h.ui.app().busy);

  gate->open = true;
  wait_until_idle(h.ui);
  ASSERT_TRUE(h.ui.app().open_wallet);
  EXPECT_FALSE(h.ui.app().open_wallet->new_phrase);
  EXPECT_FALSE(h.ui.app().backup_open);
  h.ui.frame();
  EXPECT_FALSE(h.ui.shows(BACKUP_TITLE));
}

// Whatever goes wrong after the vault is written, the phrase it holds stays
// in front of the user until confirmed, beside the job's error.
TEST(WalletJob, AFaultAfterTheVaultIsWrittenStillDeliversThePhrase) {
  // The fault stands in both services, and the route decides which of them runs. The second case
  // throws an int, which is no std::exception and carries no message, so the status falls back to
  // the fixed JOB_FAULT text.
  struct Case {
    const char* name;
    bool use_tor;
    std::function<void()> fault;
    std::string status;
  };
  const Case cases[] = {
      {"standard exception in the sync", false, [] { throw std::runtime_error("out of something"); },
       "Error: out of something"},
      {"anything else thrown in the Tor start", true, [] { throw 42; }, std::string("Error: ") + JOB_FAULT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JobHarness h(c.use_tor);
    h.ui.app().services.start_tor =
        [fault = c.fault](const tor::BootstrapWatch&) -> talvo::Result<tor::TorRuntime> {
      // Always throws in these cases; the return after it only satisfies the function's result
      // type.
      fault();
      return talvo::fail("not reached");
    };
    h.ui.app().services.sync_direct =
        [fault = c.fault](chain::Wallet&, const network::CancelFlag&) -> talvo::Result<wallet::SyncSummary> {
      fault();
      return talvo::fail("not reached");
    };
    set_passwords(h.ui.app(), "password1", "password1");
    start_wallet_job(h.ui.app());
    wait_until_idle(h.ui);
    EXPECT_EQ(h.ui.app().status, c.status);
    EXPECT_FALSE(h.ui.app().open_wallet);
    EXPECT_FALSE(h.ui.app().phrase_receiver);
    // With no open wallet to take it over, the phrase stays in backup_phrase, and the window goes
    // on drawing it from there.
    ASSERT_TRUE(h.ui.app().backup_phrase);
    const std::string phrase(h.ui.app().backup_phrase->as_string_view());
    EXPECT_TRUE(h.ui.app().backup_open);
    h.ui.frame();
    h.ui.frame();
    EXPECT_TRUE(h.ui.shows_secret(phrase));

    // Reads the vault from disk without the app, which shows that the fault left a complete file
    // that the password still opens.
    auto opened = wallet::open_vault(vault_path(), "password1");
    ASSERT_TRUE(opened);
    EXPECT_EQ(receive_address_of(phrase, bitcoin::NetworkKind::Bitcoin),
              wallet::reveal_first_addresses(*opened).receive)
        << "the shown phrase is the vault's";

    h.ui.click(BACKUP_TICK);
    // Confirming has to work with no wallet open, and it releases the phrase here as well.
    h.ui.click(BACKUP_DONE);
    EXPECT_FALSE(h.ui.app().backup_open);
    EXPECT_FALSE(h.ui.app().backup_phrase);
  }
}

// Closing the window destroys WalletApp while the job still runs; the job
// then ends on its own without touching what is gone.
TEST(WalletJob, ClosingTheWindowDuringTheFirstSyncIsSafe) {
  // Declared outside the block, so the test can still open the gate after the harness is
  // destroyed.
  auto gate = std::make_shared<Gate>();
  auto in_job = std::make_shared<int>(0);
  // Observes the token without owning it, so it expires when the last service function that
  // captured the token is destroyed.
  const std::weak_ptr<int> job_running = in_job;
  {
    JobHarness h;
    h.ui.app().services.sync_direct =
        [gate, in_job](chain::Wallet&, const network::CancelFlag&) -> talvo::Result<wallet::SyncSummary> {
      gate->wait();
      return talvo::fail("held in the sync");
    };
    // Drops the test's own reference. From here only the copies of the service function hold the
    // token: the app's, which goes with the harness, and the job's. Without this reset the wait at
    // the end could never finish.
    in_job.reset();
    set_passwords(h.ui.app(), "password1", "password1");
    start_wallet_job(h.ui.app());
    // Makes sure that the job is really inside its sync and has delivered the phrase before the
    // block ends and destroys the app.
    ASSERT_NO_FATAL_FAILURE(
        frame_until(h.ui, [&] { return gate->waiting == 1 && h.ui.shows(BACKUP_TITLE); }));
  }
  // Opened only after the app is gone, so the job sends its result to a receiver that no longer
  // exists.
  gate->open = true;
  // The job's copy of the services goes when its thread ends.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!job_running.expired()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the job did not end";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The flag chooses the route part of the label: true gives TOR, false gives DIRECT.
TEST(WalletJob, BackendLabels) {
  EXPECT_EQ(backend_label(network::BackendKind::Electrum, true), "ELECTRUM · TOR");
  EXPECT_EQ(backend_label(network::BackendKind::Esplora, false), "ESPLORA · DIRECT");
}

// This harness keeps the services that create_app gave it, so the sync really talks to the
// chainsim process.
TEST(WalletJob, DirectRouteAgainstChainsim) {
  talvo::test::ChainsimProcess chainsim;
  testing::ChainsimEnvironment environment(chainsim);
  UiHarness ui;
  ui.app().language = Language::English;
  ui.app().use_tor = false;
  ASSERT_NO_FATAL_FAILURE(testing::write_test_vault());
  // Funds the first address of the vault's wallet before the job starts, so that a single sync
  // finds both payments.
  chainsim.fund(signet_receive_address(), 150'000);
  chainsim.fund(signet_receive_address(), 20'000, /*confirmed=*/false);

  // The vault already exists, so the confirmation may stay empty.
  set_passwords(ui.app(), "password1", "");
  start_wallet_job(ui.app());
  wait_until_idle(ui);
  ASSERT_TRUE(ui.app().open_wallet) << ui.app().status;
  const OpenWallet& open = *ui.app().open_wallet;
  EXPECT_EQ(ui.app().status, "Sync complete · ESPLORA · DIRECT");
  EXPECT_FALSE(open.sync_error);
  EXPECT_EQ(open.sync.kind, network::BackendKind::Esplora);
  EXPECT_EQ(open.sync.endpoint, chainsim.esplora_url());
  EXPECT_EQ(open.sync.confirmed, 150'000u);
  // An unconfirmed payment from outside counts as untrusted pending. It is still part of the
  // total: 150'000 + 20'000 = 170'000, from two transactions.
  EXPECT_EQ(open.sync.untrusted_pending, 20'000u);
  EXPECT_EQ(open.sync.total, 170'000u);
  EXPECT_EQ(open.sync.tx_count, 2u);
}

}  // namespace
}  // namespace app
