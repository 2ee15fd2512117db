// SPEED UP: a pending payment's row in the history window opens the speed-up
// dialog, which shows the new fee and the difference before signing; the
// replacement goes through the server that synchronised the wallet, where
// chainsim evicts the original as a node does, and the history, balance and
// figures follow. Refusals leave the original as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/jobs/wallet_job.h"
#include "app/screens/history_table.h"
#include "app_test_support.h"
#include "bitcoin/transaction.h"
#include "funded_send_dialog.h"
#include "oracle.h"
#include "send_dialog.h"

namespace app {
namespace {

using testing::SEND_RECIPIENT;
using testing::wait_until_idle;

constexpr const char* SIGN_REPLACE = "SIGN & REPLACE";
constexpr const char* TICK = "I checked the new fee and understand the replacement is irreversible";

int count_of(const char* label) {
  return static_cast<int>(std::count_if(widget_registry().begin(), widget_registry().end(),
                                        [&](const WidgetRecord& r) { return r.label == label; }));
}

// The funded wallet; the server's fastest estimate is 12 sat/vB.
class SpeedUp : public testing::FundedSendDialog {
 protected:
  void prepare_server() override {
    chainsim.post("/fee_estimates", {{"estimates", {{"1", fastest_estimate}, {"3", 7.0}, {"6", 2.5}}}});
  }

  // Pays 100 000 sat at `rate` through the send dialog; returns the txid.
  std::string pay(const char* rate) {
    broadcast = capture_broadcast();
    ui.app().send_recipient = SEND_RECIPIENT;
    ui.app().send_amount = "0.001";
    ui.app().send_fee_rate = rate;
    ui.frame();
    ui.app().send_confirmed = true;
    ui.frame();
    ui.click("SIGN & BROADCAST");
    wait_until_idle(ui);
    EXPECT_TRUE(ui.app().status.starts_with("Transaction sent: ")) << ui.app().status;
    EXPECT_TRUE(*broadcast);
    original = **broadcast;
    original_fee = std::stoull(ui.app().status.substr(ui.app().status.rfind(": ") + 2));
    return bitcoin::txid_to_hex(bitcoin::compute_txid(original));
  }

  void open_history() {
    ui.click("transactions_counter");
    for (int i = 0; i < 3; ++i) ui.frame();
  }

  void open_speed_up() {
    ui.click("SPEED UP");
    for (int i = 0; i < 3; ++i) ui.frame();
  }

  // The history's transaction ids, newest first, as its window lists them.
  std::vector<std::string> history_ids() {
    if (!ui.app().history_open) open_history();
    ui.frame();
    const auto& table = ui.app().open_wallet->history;
    return table ? *table->txids : std::vector<std::string>{};
  }

  // "New fee: N sat · Difference: +D sat": N, after checking D = N - the original's fee.
  std::optional<std::uint64_t> shown_new_fee() {
    for (const WidgetRecord& r : widget_registry()) {
      std::smatch parts;
      if (!std::regex_match(r.label, parts,
                            std::regex("New fee: ([0-9]+) sat · Difference: \\+([0-9]+) sat")))
        continue;
      const std::uint64_t fee = std::stoull(parts[1]);
      EXPECT_EQ(std::stoull(parts[2]), fee - original_fee) << r.label;
      return fee;
    }
    return std::nullopt;
  }

  void sign_replacement() {
    ui.click(TICK);
    ASSERT_TRUE(ui.find(SIGN_REPLACE)->enabled);
    ui.click(SIGN_REPLACE);
    wait_until_idle(ui);
  }

  std::vector<std::string> mempool() const {
    return chainsim.state()["mempool"].get<std::vector<std::string>>();
  }

  double fastest_estimate = 11.2;  // shown as 12
  std::shared_ptr<std::optional<bitcoin::Transaction>> broadcast;
  bitcoin::Transaction original;
  std::uint64_t original_fee = 0;
};

TEST_F(SpeedUp, TheReplacementTakesTheOriginalsPlaceOnTheServerInTheHistoryAndTheFigures) {
  const std::string original_txid = pay("3");
  ASSERT_EQ(mempool(), std::vector<std::string>{original_txid});
  const std::uint64_t total_before = ui.app().open_wallet->sync.total;
  const std::uint64_t count_before = ui.app().open_wallet->sync.tx_count;
  open_history();
  // Only the pending payment has the button, not the coins received.
  EXPECT_EQ(count_of("SPEED UP"), 1);
  open_speed_up();
  ASSERT_TRUE(ui.shows("Speed up payment"));
  EXPECT_EQ(ui.app().speed_up.fee_rate, "12") << "the fastest estimate, above the payment's rate";
  EXPECT_TRUE(ui.shows("Current fee: " + std::to_string(original_fee) + " sat"));
  EXPECT_TRUE(ui.shows("New fee rate, sat/vB (at least 4)"));
  const auto new_fee = shown_new_fee();
  ASSERT_TRUE(new_fee);
  EXPECT_FALSE(ui.find(SIGN_REPLACE)->enabled) << "not before the review";
  chainsim.clear_log();
  sign_replacement();

  // The status names the replacement and the fee the dialog showed.
  ASSERT_TRUE(*broadcast);
  const bitcoin::Transaction& replacement = **broadcast;
  const std::string new_txid = bitcoin::txid_to_hex(bitcoin::compute_txid(replacement));
  EXPECT_EQ(ui.app().status, "Payment sped up: " + new_txid + " · fee: " + std::to_string(*new_fee) + " sat");
  EXPECT_FALSE(ui.app().speed_up.open);
  // Same coins, same recipient and amount; the oracle agrees on the fee.
  ASSERT_GE(replacement.inputs.size(), original.inputs.size());
  for (std::size_t i = 0; i < original.inputs.size(); ++i)
    EXPECT_EQ(replacement.inputs[i].prevout, original.inputs[i].prevout);
  const auto verdict = talvo::test::verify_with_oracle(
      bitcoin::to_hex(bitcoin::serialize_transaction(replacement)), spent_coins(replacement),
      {{"fee", *new_fee}, {"sequence", 0xFFFFFFFDu}});
  EXPECT_TRUE(verdict["ok"].get<bool>()) << verdict.dump();
  // Broadcast once, to the backend that synchronised the wallet; the node
  // evicted the original.
  ASSERT_EQ(ui.app().open_wallet->backend_label, "ESPLORA · DIRECT");
  int esplora_posts = 0;
  for (const auto& entry : chainsim.request_log()) {
    EXPECT_NE(entry.value("method", ""), "blockchain.transaction.broadcast");
    if (entry.value("method", "") != "POST") continue;
    EXPECT_EQ(entry.value("path", ""), "/tx");
    EXPECT_EQ(entry.value("body", ""), bitcoin::to_hex(bitcoin::serialize_transaction(replacement)));
    ++esplora_posts;
  }
  EXPECT_EQ(esplora_posts, 1);
  EXPECT_EQ(mempool(), std::vector<std::string>{new_txid});
  // The history lists the replacement, not the original; the figures follow.
  const auto ids = history_ids();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), new_txid), 1);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), original_txid), 0);
  EXPECT_EQ(ui.app().open_wallet->sync.tx_count, count_before);
  EXPECT_EQ(ui.app().open_wallet->sync.total, total_before - (*new_fee - original_fee));
  EXPECT_EQ(count_of("SPEED UP"), 1) << "the replacement can be sped up again";

  // A fresh sync after a block finds the same: the replacement confirmed.
  chainsim.mine();
  ui.app().open_wallet.reset();
  testing::set_passwords(ui.app(), "password1", "");
  start_wallet_job(ui.app());
  wait_until_idle(ui);
  ASSERT_TRUE(ui.app().open_wallet) << ui.app().status;
  EXPECT_EQ(ui.app().open_wallet->sync.total, total_before - (*new_fee - original_fee));
  EXPECT_EQ(history_ids().front(), new_txid);
  EXPECT_EQ(count_of("SPEED UP"), 0) << "confirmed payments cannot be sped up";
}

TEST_F(SpeedUp, RefusalsSayWhyAndLeaveTheOriginalAsItWas) {
  const std::string original_txid = pay("3");
  const std::uint64_t total_before = ui.app().open_wallet->sync.total;
  open_history();
  open_speed_up();
  const struct {
    const char* name;
    const char* rate;
    std::optional<int> node_max_fee_rate;
    std::string shown;   // the dialog's line before signing, or empty for the new fee
    std::string status;  // its start
  } cases[] = {
      {"the payment's own rate", "3", std::nullopt,
       "Transaction error: the new fee rate must be at least 4 sat/vB",
       "Transaction error: the new fee rate must be at least 4 sat/vB"},
      {"more than the wallet holds", "2000", std::nullopt,
       "Transaction error: Insufficient funds: ", "Transaction error: Insufficient funds: "},
      {"not a rate", "fast", std::nullopt, "Fee rate must be an integer of at least 1 sat/vB",
       "Fee rate must be an integer of at least 1 sat/vB"},
      {"refused by the node", "12", 10, "", "Broadcast error: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.node_max_fee_rate) chainsim.post("/max_fee_rate", {{"sat_per_vb", *c.node_max_fee_rate}});
    ui.app().speed_up.fee_rate = c.rate;
    ui.frame();
    if (c.shown.empty()) {
      EXPECT_TRUE(shown_new_fee());
    } else {
      bool shown = false;
      for (const WidgetRecord& r : widget_registry()) shown = shown || r.label.starts_with(c.shown);
      EXPECT_TRUE(shown);
    }
    sign_replacement();
    EXPECT_TRUE(ui.app().status.starts_with(c.status)) << ui.app().status;
    // Nothing half-done: the node, the history and the figures as before;
    // the dialog stays open and asks for the review again.
    EXPECT_EQ(mempool(), std::vector<std::string>{original_txid});
    EXPECT_EQ(history_ids().front(), original_txid);
    EXPECT_EQ(ui.app().open_wallet->sync.total, total_before);
    EXPECT_TRUE(ui.app().speed_up.open);
    EXPECT_FALSE(ui.app().speed_up.confirmed);
  }
  chainsim.post("/max_fee_rate", {{"sat_per_vb", 10'000}});
}

TEST_F(SpeedUp, TheRateStartsAboveTheOldOneAndTheReviewCoversIt) {
  const std::string original_txid = pay("14");
  open_history();
  // The fastest estimate (12) is not above the payment's rate: one more than it.
  open_speed_up();
  EXPECT_EQ(ui.app().speed_up.fee_rate, "15");
  EXPECT_TRUE(shown_new_fee());
  // A changed rate clears the tick.
  ui.click(TICK);
  ASSERT_TRUE(ui.app().speed_up.confirmed);
  ui.click("speed_up_fee_rate");
  ui.type("0");
  EXPECT_FALSE(ui.app().speed_up.confirmed);
  EXPECT_FALSE(ui.find(SIGN_REPLACE)->enabled);
  // Russian, then the close control.
  ui.app().language = Language::Russian;
  ui.frame();
  EXPECT_TRUE(ui.shows("Ускорить платёж"));
  EXPECT_TRUE(ui.shows("ПОДПИСАТЬ И ЗАМЕНИТЬ"));
  EXPECT_TRUE(ui.shows("УСКОРИТЬ"));
  ui.click("speed_up_close");
  EXPECT_FALSE(ui.app().speed_up.open);
  EXPECT_EQ(mempool(), std::vector<std::string>{original_txid});
}

}  // namespace
}  // namespace app
