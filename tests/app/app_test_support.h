// Helpers shared by the tests of the wallet job and the screens: services that
// never reach the network, waiting for a job's message frame by frame, a vault
// written ahead of a test, and the backends pointed at chainsim.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "app/app_paths.h"
#include "app/jobs/wallet_services.h"
#include "chainsim_process.h"
#include "scoped_environment.h"
#include "ui_harness.h"
#include "wallet/vault.h"

namespace app::testing {

// How many times each service was called; shared with the copies a job takes.
struct ServiceCalls {
  std::atomic<int> start_tor{0};
  std::atomic<int> sync_direct{0};
  std::atomic<int> sync_via_tor{0};
  std::atomic<int> broadcast{0};
};

// Services that fail at once with `message` (Tor start and both syncs), and
// count their calls. Broadcasting fails too unless `broadcast_ok`.
inline WalletServices failing_services(std::shared_ptr<ServiceCalls> calls, std::string message,
                                       bool broadcast_ok = false) {
  return {
      .start_tor = [calls, message](const tor::BootstrapWatch&) -> talvo::Result<tor::TorRuntime> {
        ++calls->start_tor;
        return talvo::fail(message);
      },
      .sync_direct = [calls, message](chain::Wallet&,
                                      const network::CancelFlag&) -> talvo::Result<wallet::SyncSummary> {
        ++calls->sync_direct;
        return talvo::fail(message);
      },
      .sync_via_tor = [calls, message](chain::Wallet&, const std::string&,
                                       const network::CancelFlag&) -> talvo::Result<wallet::SyncSummary> {
        ++calls->sync_via_tor;
        return talvo::fail(message);
      },
      .broadcast = [calls, message, broadcast_ok](const bitcoin::Transaction&, network::BackendKind,
                                                  const std::string&, bool,
                                                  const std::optional<std::string>&) -> talvo::Result<void> {
        ++calls->broadcast;
        if (broadcast_ok) return {};
        return talvo::fail(message);
      },
  };
}

// Draws frames until the running wallet job's message has been taken (or the
// payment worker's outcome applied); fails the test after `limit`.
inline void wait_until_idle(UiHarness& ui, std::chrono::seconds limit = std::chrono::seconds(120)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (ui.app().busy || ui.app().send_job) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the job did not finish";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ui.frame();
  }
}

// Writes the Signet vault of TEST_PHRASE under `password` where the program
// looks for it. Call through ASSERT_NO_FATAL_FAILURE.
inline void write_test_vault(std::string_view password = "password1") {
  auto mnemonic = bitcoin::parse_mnemonic(TEST_PHRASE);
  ASSERT_TRUE(mnemonic);
  ASSERT_TRUE(wallet::create_vault(vault_path(), mnemonic->phrase.as_string_view(), password,
                                   bitcoin::NetworkKind::Signet));
}

// Points the program's backends at `chainsim` for as long as it lives.
class ChainsimEnvironment {
 public:
  explicit ChainsimEnvironment(const talvo::test::ChainsimProcess& chainsim) {
    const std::string endpoints = chainsim.esplora_url() + "," + chainsim.electrum_url();
    talvo::test::set_environment("TALVO_WALLET_ENDPOINTS", endpoints);
    talvo::test::set_environment("TALVO_WALLET_CA_FILE", chainsim.ca_file());
  }
  ~ChainsimEnvironment() {
    talvo::test::set_environment("TALVO_WALLET_ENDPOINTS", std::nullopt);
    talvo::test::set_environment("TALVO_WALLET_CA_FILE", std::nullopt);
  }
  ChainsimEnvironment(const ChainsimEnvironment&) = delete;
  ChainsimEnvironment& operator=(const ChainsimEnvironment&) = delete;
};

// Types `password` into the start screen's fields as the start screen would
// hold them.
inline void set_passwords(WalletApp& app, std::string_view password, std::string_view confirm) {
  app.password.assign(password);
  app.password_confirm.assign(confirm);
}

}  // namespace app::testing
