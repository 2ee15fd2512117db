// CANCEL while a wallet job runs: at the Tor start, in an Electrum request in
// flight and while Esplora pages a script's history, the job ends within a
// second like a failed sync ("cancelled"), with Tor stopped and no connection
// left open; a cancelled open goes back to the start screen, and a cancelled
// create still shows the new phrase.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <regex>
#include <thread>

#include "app/jobs/wallet_job.h"
#include "app_test_support.h"
#include "chainsim_process.h"
#include "scoped_environment.h"

namespace app {
namespace {

using std::chrono::steady_clock;
using testing::set_passwords;
using testing::UiHarness;
using namespace std::chrono_literals;

constexpr auto CANCEL_LIMIT = 1s;

// Draws frames until `done` holds; fails the test after a minute.
template <class Condition>
void frame_until(UiHarness& ui, Condition done) {
  const auto deadline = steady_clock::now() + 60s;
  while (!done()) {
    ASSERT_LT(steady_clock::now(), deadline) << "the condition never came true";
    std::this_thread::sleep_for(10ms);
    ui.frame();
  }
}

// Presses CANCEL and draws frames until the job's message has been taken;
// returns how long that took from the press.
steady_clock::duration cancel_and_wait(UiHarness& ui, const char* cancel_label) {
  const auto pressed = steady_clock::now();
  ui.click(cancel_label);
  while (ui.app().busy && steady_clock::now() - pressed < 30s) {
    std::this_thread::sleep_for(5ms);
    ui.frame();
  }
  return steady_clock::now() - pressed;
}

double seconds(steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A Tor start that runs until the job cancels it, as the bootstrap monitor does.
talvo::Result<tor::TorRuntime> tor_until_cancelled(const tor::BootstrapWatch& watch) {
  watch.on_status({10, "conn_done"});
  const auto deadline = steady_clock::now() + 60s;
  while (!watch.cancelled() && steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  return talvo::fail(std::string(tor::BOOTSTRAP_CANCELLED));
}

TEST(JobCancel, AtTheTorStartTheWalletOpensOffline) {
  struct Case {
    Language language;
    const char* cancel;
    const char* status;
  };
  const Case cases[] = {
      {Language::English, "CANCEL", "Wallet opened offline; sync failed: cancelled"},
      {Language::Russian, "ОТМЕНА", "Кошелёк открыт офлайн; синхронизация не выполнена: cancelled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    UiHarness ui({820, 460});
    ui.app().language = c.language;
    ui.app().use_tor = true;
    auto calls = std::make_shared<testing::ServiceCalls>();
    ui.app().services = testing::failing_services(calls, "no backend here");
    ui.app().services.start_tor = tor_until_cancelled;
    ASSERT_NO_FATAL_FAILURE(testing::write_test_vault());
    set_passwords(ui.app(), "password1", "");
    start_wallet_job(ui.app());
    ASSERT_NO_FATAL_FAILURE(
        frame_until(ui, [&] { return ui.app().job_progress->tor_bootstrap().has_value(); }));
    ui.frame();
    const auto button = ui.find(c.cancel);
    ASSERT_TRUE(button);
    EXPECT_LE(button->rect.x + button->rect.width, 820) << "fits the smallest window";

    const auto took = cancel_and_wait(ui, c.cancel);
    EXPECT_LE(took, CANCEL_LIMIT) << seconds(took) << " s";
    ASSERT_TRUE(ui.app().open_wallet);
    EXPECT_FALSE(ui.app().open_wallet->tor);
    EXPECT_EQ(ui.app().open_wallet->backend_label, "OFFLINE");
    EXPECT_EQ(ui.app().status, c.status);
    EXPECT_EQ(calls->sync_via_tor, 0);
    EXPECT_FALSE(ui.shows(c.cancel)) << "the button goes with the job";
  }
}

TEST(JobCancel, ACancelledCreateStillShowsTheNewPhrase) {
  UiHarness ui;
  ui.app().language = Language::English;
  ui.app().use_tor = true;
  ui.app().services = testing::failing_services(std::make_shared<testing::ServiceCalls>(), "no backend here");
  ui.app().services.start_tor = tor_until_cancelled;
  set_passwords(ui.app(), "password1", "password1");
  start_wallet_job(ui.app());
  ASSERT_NO_FATAL_FAILURE(
      frame_until(ui, [&] { return ui.app().job_progress->tor_bootstrap().has_value(); }));
  // The backup window covers the main box; CANCEL is pressed as the button does.
  ui.app().job_progress->request_cancel();
  ASSERT_NO_FATAL_FAILURE(frame_until(ui, [&] { return !ui.app().busy; }));
  ui.frame();
  ASSERT_TRUE(ui.app().open_wallet);
  ASSERT_TRUE(ui.app().open_wallet->new_phrase);
  EXPECT_TRUE(ui.app().backup_open);
  EXPECT_TRUE(ui.shows_secret(ui.app().open_wallet->new_phrase->as_string_view()));
  EXPECT_EQ(ui.app().status, "Wallet opened offline; sync failed: cancelled");
}

TEST(JobCancel, WhileTheVaultOpensItGoesBackToTheStartScreen) {
  UiHarness ui;
  ui.app().language = Language::English;
  ui.app().use_tor = false;
  auto calls = std::make_shared<testing::ServiceCalls>();
  ui.app().services = testing::failing_services(calls, "no backend here");
  ASSERT_NO_FATAL_FAILURE(testing::write_test_vault());
  set_passwords(ui.app(), "password1", "");
  start_wallet_job(ui.app());
  // Pressed before the key derivation can have ended.
  ui.frame();
  ui.click("CANCEL");
  ASSERT_NO_FATAL_FAILURE(frame_until(ui, [&] { return !ui.app().busy; }));
  EXPECT_FALSE(ui.app().open_wallet);
  EXPECT_EQ(ui.app().status, "Error: cancelled");
  EXPECT_EQ(calls->sync_direct, 0);
}

// The real synchronisation against chainsim, held by a request that never gets
// its answer, on one backend kind at a time.
class NetworkCancel : public ::testing::Test {
 protected:
  talvo::test::ChainsimProcess chainsim;

  void TearDown() override {
    talvo::test::set_environment("TALVO_WALLET_ENDPOINTS", std::nullopt);
    talvo::test::set_environment("TALVO_WALLET_CA_FILE", std::nullopt);
  }

  void run_held(const std::string& endpoint, const std::string& server, const std::string& held_request) {
    talvo::test::set_environment("TALVO_WALLET_ENDPOINTS", endpoint);
    talvo::test::set_environment("TALVO_WALLET_CA_FILE", chainsim.ca_file());
    chainsim.add_fault({{"server", server}, {"match", held_request}, {"count", -1}, {"action", "stall"}});
    UiHarness ui;
    ui.app().language = Language::English;
    ui.app().use_tor = false;
    ASSERT_NO_FATAL_FAILURE(testing::write_test_vault());
    set_passwords(ui.app(), "password1", "");
    start_wallet_job(ui.app());
    // Held once the stalled request has reached the server.
    ASSERT_NO_FATAL_FAILURE(frame_until(ui, [&] {
      for (const auto& entry : chainsim.request_log()) {
        const std::string what = entry.value("method", "") + " " + entry.value("path", "");
        if (std::regex_search(what, std::regex(held_request))) return true;
      }
      return false;
    }));
    ASSERT_TRUE(ui.app().busy);
    ASSERT_GE(chainsim.connections()[server]["open"].get<int>(), 1);

    const auto took = cancel_and_wait(ui, "CANCEL");
    EXPECT_LE(took, CANCEL_LIMIT) << seconds(took) << " s";
    EXPECT_EQ(ui.app().status, "Wallet opened offline; sync failed: cancelled");
    ASSERT_TRUE(ui.app().open_wallet);
    EXPECT_EQ(ui.app().open_wallet->backend_label, "OFFLINE");
    // The server sees the close a moment after the client made it.
    const auto deadline = steady_clock::now() + 2s;
    while (chainsim.connections()[server]["open"].get<int>() != 0 && steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(chainsim.connections()[server]["open"].get<int>(), 0) << "no connection is left open";
  }
};

TEST_F(NetworkCancel, ElectrumRequestInFlight) {
  run_held(chainsim.electrum_url(), "electrum", "blockchain\\.scripthash\\.get_history");
}

TEST_F(NetworkCancel, EsploraPaging) {
  run_held(chainsim.esplora_url(), "esplora", "/scripthash/[0-9a-f]+/txs");
}

}  // namespace
}  // namespace app
