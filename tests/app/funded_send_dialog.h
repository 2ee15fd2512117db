// A wallet synchronised against chainsim through the real job and services,
// holding two confirmed coins (150 000 and 30 000 sat), with the send dialog
// open: the fixture of the tests that pay for real and check it with the oracle.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/jobs/wallet_job.h"
#include "app_test_support.h"
#include "bitcoin/transaction.h"
#include "chainsim_process.h"
#include "oracle.h"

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

  // From now on, the last transaction the wallet broadcasts (it still goes to
  // the server).
  std::shared_ptr<std::optional<bitcoin::Transaction>> capture_broadcast() {
    auto broadcast = std::make_shared<std::optional<bitcoin::Transaction>>();
    ui.app().services.broadcast = [real = ui.app().services.broadcast, broadcast](
                                      const bitcoin::Transaction& tx, network::BackendKind kind,
                                      const std::string& endpoint, bool via_tor,
                                      const std::optional<std::string>& socks) {
      *broadcast = tx;
      return real(tx, kind, endpoint, via_tor, socks);
    };
    return broadcast;
  }

  // The coins `tx` spends, as the oracle takes them, from the open wallet.
  std::vector<talvo::test::OraclePrevout> spent_coins(const bitcoin::Transaction& tx) {
    std::vector<talvo::test::OraclePrevout> prevouts;
    for (const auto& in : tx.inputs) {
      auto prev = ui.app().open_wallet->wallet.chain.graph().get_txout(in.prevout);
      EXPECT_TRUE(prev) << "a spent coin the wallet does not know";
      if (prev) prevouts.push_back({bitcoin::to_hex(prev->script_pubkey), prev->value});
    }
    return prevouts;
  }

  talvo::test::ChainsimProcess chainsim;
  ChainsimEnvironment environment{chainsim};
  UiHarness ui{{2400, 800}};
};

}  // namespace app::testing
