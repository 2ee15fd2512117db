// A wallet synchronised against chainsim through the real job and services,
// holding two confirmed coins (150 000 and 30 000 sat), with the send dialog
// open: the fixture of the tests that pay for real and check it with the oracle.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/wallet_job.h"
#include "app_test_support.h"
#include "chainsim_process.h"

namespace app::testing {

class FundedSendDialog : public ::testing::Test {
 protected:
  // What the server is told before the wallet syncs (for example its estimates).
  virtual void prepare_server() {}

  void SetUp() override {
    ui.app().language = Language::English;
    ui.app().use_tor = false;
    ASSERT_NO_FATAL_FAILURE(write_test_vault());
    prepare_server();
    const std::string address = make_open_wallet("", bitcoin::NetworkKind::Signet).receive_address;
    chainsim.fund(address, 150'000);
    chainsim.fund(address, 30'000);
    set_passwords(ui.app(), "password1", "");
    start_wallet_job(ui.app());
    wait_until_idle(ui);
    ASSERT_TRUE(ui.app().open_wallet) << ui.app().status;
    ASSERT_EQ(ui.app().open_wallet->sync.total, 180'000u) << ui.app().status;
    ui.click("SEND");
  }

  talvo::test::ChainsimProcess chainsim;
  ChainsimEnvironment environment{chainsim};
  UiHarness ui{{2400, 800}};
};

}  // namespace app::testing
