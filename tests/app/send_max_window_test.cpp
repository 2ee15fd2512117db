// The send dialog's MAX button: the fee error when the rate does not parse,
// the wallet's refusal when nothing can be paid, its fit beside the amount
// field, and a real payment of everything to chainsim, checked by the oracle.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/automation/widget_dump.h"
#include "app/jobs/wallet_job.h"
#include "app/screens/history_table.h"
#include "app_test_support.h"
#include "bitcoin/address.h"
#include "chainsim_process.h"
#include "funded_send_dialog.h"
#include "oracle.h"
#include "send_dialog.h"
#include "wallet/amounts.h"

namespace app {
namespace {

using testing::SEND_RECIPIENT;
using testing::UiHarness;
using testing::wait_until_idle;

constexpr const char* SIGN = "SIGN & BROADCAST";
using Dialog = testing::SendDialog;

TEST(SendMax, AFeeRateThatDoesNotParseIsReportedAsThePaymentWouldReportIt) {
  const struct {
    Language language;
    const char* max;
    const char* fee_rate;
    const char* status;
  } cases[] = {
      {Language::English, "MAX", "abc", "Fee rate must be an integer of at least 1 sat/vB"},
      {Language::English, "MAX", "0", "Fee rate must be an integer of at least 1 sat/vB"},
      {Language::Russian, "МАКС", "5.5", "Комиссия должна быть целым числом не меньше 1 sat/vB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fee_rate);
    Dialog d;
    d.ui.app().language = c.language;
    d.ui.app().send_amount = "0.001";
    d.ui.app().send_fee_rate = c.fee_rate;
    d.ui.frame();
    d.ui.click(c.max);
    EXPECT_EQ(d.ui.app().status, c.status);
    EXPECT_EQ(d.ui.app().send_amount, "0.001");
  }
}

TEST(SendMax, AnEmptyWalletHasNothingToPay) {
  Dialog d;
  d.ui.app().send_amount = "0.001";
  d.ui.click("MAX");
  EXPECT_EQ(d.ui.app().status,
            "Transaction error: Insufficient funds: 0 sat available, 0 sat left after the fee, below the "
            "dust limit "
            "of 294 sat");
  EXPECT_EQ(d.ui.app().send_amount, "0.001");
}

TEST(SendMax, TheButtonSitsBesideTheAmountWithinTheDialog) {
  for (const ImVec2 size : {ImVec2{820, 460}, ImVec2{960, 540}}) {
    for (const Language language : {Language::Russian, Language::English}) {
      Dialog d(size);
      d.ui.app().language = language;
      for (int i = 0; i < 3; ++i) d.ui.frame();
      const auto window = d.ui.find(tr(language, texts::SEND_TITLE));
      const auto amount = d.ui.find("send_amount");
      const auto recipient = d.ui.find("send_recipient");
      const auto max = d.ui.find(tr(language, texts::SEND_MAX));
      ASSERT_TRUE(window && amount && recipient && max);
      EXPECT_FLOAT_EQ(max->rect.y, amount->rect.y);
      EXPECT_GT(max->rect.x, amount->rect.x + amount->rect.width);
      // The row is as wide as the fields above and below it.
      EXPECT_NEAR(max->rect.x + max->rect.width, recipient->rect.x + recipient->rect.width, 1.0f);
      EXPECT_LE(window->rect.x + window->rect.width, size.x);
      EXPECT_LE(window->rect.y + window->rect.height, size.y);
    }
  }
}

// The funded wallet, the recipient and a fee rate of 2 sat/vB typed.
class FundedForMax : public testing::FundedSendDialog {
 protected:
  void SetUp() override {
    FundedSendDialog::SetUp();
    ui.app().send_recipient = SEND_RECIPIENT;
    ui.app().send_fee_rate = "2";
    for (int i = 0; i < 3; ++i) ui.frame();
  }
};

TEST_F(FundedForMax, MaxPaysEverythingInOneOutputAndTheBalanceGoesToZero) {
  auto broadcast = capture_broadcast();

  // The history as it was before the payment.
  ui.app().history_open = true;
  ui.frame();
  ui.app().history_open = false;
  ui.frame();
  ASSERT_TRUE(ui.app().open_wallet->history);
  ASSERT_EQ(ui.app().open_wallet->history->lines.size(), 2u);

  ui.click("MAX");
  // Two inputs of 68 vB and 42 vB for the rest, at 2 sat/vB.
  const std::uint64_t expected = 180'000 - 2 * (68 + 68 + 42);
  EXPECT_EQ(ui.app().send_amount, "0.00179644");
  ASSERT_EQ(wallet::parse_btc_amount(ui.app().send_amount).value_or(0), expected);

  ui.app().send_confirmed = true;
  ui.frame();
  ui.click(SIGN);
  wait_until_idle(ui);
  ASSERT_TRUE(ui.app().status.starts_with("Transaction sent: ")) << ui.app().status;
  EXPECT_TRUE(ui.app().status.ends_with(" · fee: 356 sat")) << ui.app().status;
  ASSERT_TRUE(*broadcast);
  const bitcoin::Transaction& tx = **broadcast;
  ASSERT_EQ(tx.outputs.size(), 1u) << "no change";
  EXPECT_EQ(tx.outputs[0].value, expected);
  EXPECT_EQ(tx.inputs.size(), 2u);

  const OpenWallet& open = *ui.app().open_wallet;
  EXPECT_EQ(open.sync.total, 0u);
  EXPECT_EQ(open.wallet.chain.balance().total(), 0u);

  // The independent oracle agrees: valid signatures, the fee, one output of
  // exactly the amount to the recipient.
  const auto prevouts = spent_coins(tx);
  const bitcoin::Bytes recipient = *bitcoin::parse_address(SEND_RECIPIENT, bitcoin::NetworkKind::Signet);
  const auto verdict = talvo::test::verify_with_oracle(
      bitcoin::to_hex(bitcoin::serialize_transaction(tx)), prevouts,
      {{"sequence", 0xFFFFFFFDu},
       {"fee", 356},
       {"outputs", nlohmann::json::array(
                       {nlohmann::json{{"script_hex", bitcoin::to_hex(recipient)}, {"value", expected}}})}});
  EXPECT_TRUE(verdict["ok"].get<bool>()) << verdict.dump();

  // The history made before the payment is dropped: the new one lists it first.
  ui.app().history_open = true;
  ui.frame();
  ASSERT_TRUE(ui.app().open_wallet->history);
  EXPECT_EQ(ui.app().open_wallet->history->lines.size(), 3u);
  const std::string txid = bitcoin::txid_to_hex(bitcoin::compute_txid(tx));
  EXPECT_EQ(ui.app().open_wallet->history->txids->front(), txid);
  EXPECT_EQ(ui.app().open_wallet->history->lines.front().net, "-180000");
  EXPECT_NE(format_widget_registry().find("\t" + txid + "\n"), std::string::npos);
}

// After MAX the amount is computed again for each new fee rate, and left
// alone once the user edits it.
TEST_F(FundedForMax, TheAmountFollowsTheFeeRateUntilItIsEdited) {
  const auto max_at = [](std::uint64_t rate) {
    return wallet::format_btc_amount(180'000 - rate * (68 + 68 + 42));
  };
  ui.click("MAX");
  ASSERT_EQ(ui.app().send_amount, max_at(2));
  const struct {
    const char* fee_rate;
    std::string amount;
  } steps[] = {
      {"3", max_at(3)},
      {"", max_at(3)},        // no rate: the amount stays
      {"100000", max_at(3)},  // nothing payable at this rate: the amount stays
      {"1", max_at(1)},
  };
  for (const auto& step : steps) {
    ui.app().send_fee_rate = step.fee_rate;
    ui.frame();
    EXPECT_EQ(ui.app().send_amount, step.amount) << "fee rate \"" << step.fee_rate << "\"";
  }
  ui.app().send_amount = "0.001";
  ui.frame();
  ui.app().send_fee_rate = "4";
  ui.frame();
  EXPECT_EQ(ui.app().send_amount, "0.001") << "an edited amount is the user's";
}

}  // namespace
}  // namespace app
