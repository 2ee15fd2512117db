// The send dialog's fee hints and the fee shown before signing: the server's
// estimates as buttons that fill the fee rate, the line "Fee: N sat · Total:
// M sat" worked out only when a field changes, and a real payment through
// chainsim that pays exactly the fee the line showed, checked by the oracle.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <regex>
#include <memory>
#include <optional>
#include <string>

#include "app/jobs/wallet_job.h"
#include "app/screens/fee_guard_lines.h"
#include "app_test_support.h"
#include "bitcoin/address.h"
#include "chainsim_process.h"
#include "funded_send_dialog.h"
#include "oracle.h"
#include "send_dialog.h"

namespace app {
namespace {

using testing::SEND_RECIPIENT;
using testing::UiHarness;
using testing::wait_until_idle;

constexpr const char* SIGN = "SIGN & BROADCAST";
using Estimates = std::array<std::optional<std::uint64_t>, 3>;

// The dialog over a wallet whose last sync brought `estimates`.
struct Dialog : testing::SendDialog {
  explicit Dialog(Estimates estimates, ImVec2 size = testing::WIDE_WINDOW)
      : SendDialog(size, [estimates](WalletApp& app) {
          app.open_wallet->sync.fee_estimates.sat_per_vb = estimates;
        }) {}
};

// Labels of the last frame that start with `prefix`.
std::vector<std::string> labels_starting(std::string_view prefix) {
  std::vector<std::string> found;
  for (const WidgetRecord& record : widget_registry())
    if (record.label.starts_with(prefix)) found.push_back(record.label);
  return found;
}

TEST(SendFeeHints, EachEstimateIsAButtonThatFillsTheFeeRate) {
  Dialog d({12, 8, 5});
  EXPECT_EQ(d.ui.app().send_fee_rate, "5") << "the field starts as it always did";
  EXPECT_EQ(labels_starting("~"),
            (std::vector<std::string>{"~10 min · 12 sat/vB", "~30 min · 8", "~1 h · 5"}));
  d.ui.click("~30 min · 8");
  EXPECT_EQ(d.ui.app().send_fee_rate, "8");
  d.ui.click("~10 min · 12 sat/vB");
  EXPECT_EQ(d.ui.app().send_fee_rate, "12");
  d.ui.click("~1 h · 5");
  EXPECT_EQ(d.ui.app().send_fee_rate, "5");

  d.ui.app().language = Language::Russian;
  d.ui.frame();
  EXPECT_EQ(labels_starting("~"),
            (std::vector<std::string>{"~10 мин · 12 sat/vB", "~30 мин · 8", "~1 ч · 5"}));
  d.ui.click("~30 мин · 8");
  EXPECT_EQ(d.ui.app().send_fee_rate, "8");
}

// The acknowledgement covers the fields as they stood when it was ticked: a
// change typed or filled in afterwards clears it.
TEST(SendReview, AnyChangeToTheFieldsClearsTheTick) {
  const struct {
    const char* name;
    std::function<void(UiHarness&)> change;
  } cases[] = {
      {"recipient typed", [](UiHarness& ui) { ui.click("send_recipient"), ui.type("q"); }},
      {"amount typed", [](UiHarness& ui) { ui.click("send_amount"), ui.type("1"); }},
      {"fee rate typed", [](UiHarness& ui) { ui.click("send_fee_rate"), ui.type("0"); }},
      {"fee hint pressed", [](UiHarness& ui) { ui.click("~10 min · 12 sat/vB"); }},
  };
  constexpr const char* TICK =
      "I checked the address and amount and understand this transfer is irreversible";
  for (const auto& c : cases) {
    Dialog d({12, 8, 5});
    d.ui.app().send_amount = "0.001";
    d.ui.frame();
    d.ui.click(TICK);
    ASSERT_TRUE(d.ui.find(SIGN)->enabled) << c.name;
    c.change(d.ui);
    EXPECT_FALSE(d.ui.app().send_confirmed) << c.name;
    EXPECT_FALSE(d.ui.find(SIGN)->enabled) << c.name;
    // Ticked again, it covers the fields as they are now.
    d.ui.click(TICK);
    d.ui.frame();
    EXPECT_TRUE(d.ui.app().send_confirmed) << c.name;
    EXPECT_TRUE(d.ui.find(SIGN)->enabled) << c.name;
  }
}

// A payment link typed into the recipient field fills the recipient and the
// amount once the field is left; one that cannot be used says why, once, and
// fills nothing.
TEST(SendPaymentLink, FillsTheRecipientAndTheAmountOrSaysWhyNot) {
  const struct {
    const char* link;
    const char* recipient;
    const char* amount;
    const char* status;
  } cases[] = {
      {"BITCOIN:TB1QW508D6QEJXTDG4Y5R3ZARVARY0C5XW7KXPJZSX?amount=0.001&label=Shop", SEND_RECIPIENT, "0.001",
       ""},
      {"bitcoin:tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx", SEND_RECIPIENT, "0.5", ""},
      {"bitcoin:tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx?req-x=1",
       "bitcoin:tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx?req-x=1", "0.5",
       "Payment link error: payment link requires \"x\", which this wallet does not support"},
  };
  for (const auto& c : cases) {
    Dialog d({12, 8, 5});
    d.ui.app().send_recipient.clear();
    d.ui.app().send_amount = "0.5";
    d.ui.app().status.clear();
    d.ui.frame();
    d.ui.click("send_recipient");
    d.ui.type(c.link);
    EXPECT_EQ(d.ui.app().send_amount, "0.5") << "nothing is taken while the field is edited: " << c.link;
    d.ui.click("send_amount");  // leaves the recipient field
    d.ui.frame();
    EXPECT_EQ(d.ui.app().send_recipient, c.recipient) << c.link;
    EXPECT_EQ(d.ui.app().send_amount, c.amount) << c.link;
    EXPECT_EQ(d.ui.app().status, c.status) << c.link;
    d.ui.app().status.clear();
    d.ui.frame();
    EXPECT_EQ(d.ui.app().status, "") << "reported once: " << c.link;
  }
}

TEST(SendFeeHints, OnlyTheEstimatesTheServerGaveAreShown) {
  const struct {
    Estimates estimates;
    std::vector<std::string> buttons;
  } cases[] = {
      {{std::nullopt, 8, 5}, {"~30 min · 8 sat/vB", "~1 h · 5"}},
      {{25, std::nullopt, std::nullopt}, {"~10 min · 25 sat/vB"}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    Dialog d(c.estimates);
    EXPECT_EQ(labels_starting("~"), c.buttons);
    EXPECT_TRUE(d.ui.shows(SIGN));
  }
}

TEST(SendFeeHints, HintsAndTheFeeLineFitTheDialogAtTheSmallSizes) {
  for (const ImVec2 size : {ImVec2{820, 460}, ImVec2{960, 540}}) {
    for (const Language language : {Language::Russian, Language::English}) {
      SCOPED_TRACE(::testing::Message()
                   << size.x << "x" << size.y << (language == Language::Russian ? " ru" : " en"));
      Dialog d({1234, 567, 89}, size);  // wide figures: the widest row likely
      d.ui.app().language = language;
      d.ui.app().send_fee_rate = "1";  // and the warning below the slowest hint
      for (int i = 0; i < 3; ++i) d.ui.frame();
      const std::string below = tr_filled(language, texts::SEND_BELOW_SLOWEST_HINT,
                                          {tr(language, texts::SEND_HINT_6_BLOCKS), "89"});
      const auto warning = d.ui.find(below);
      ASSERT_TRUE(warning) << below;
      const auto window = d.ui.find(tr(language, texts::SEND_TITLE));
      const auto fee_rate = d.ui.find("send_fee_rate");
      const auto sign = d.ui.find(tr(language, texts::SEND_BUTTON));
      ASSERT_TRUE(window && fee_rate && sign);
      std::vector<WidgetRecord> hints;
      for (const WidgetRecord& r : widget_registry())
        if (r.kind == WidgetKind::Button && r.label.starts_with("~")) hints.push_back(r);
      ASSERT_EQ(hints.size(), 3u);
      for (std::size_t i = 0; i < hints.size(); ++i) {
        const Rect& r = hints[i].rect;
        EXPECT_GE(r.y, fee_rate->rect.y + fee_rate->rect.height) << hints[i].label << " below the fee rate";
        EXPECT_LE(r.y + r.height, sign->rect.y) << hints[i].label << " above the button";
        EXPECT_LE(r.x + r.width, fee_rate->rect.x + fee_rate->rect.width + 0.5f) << hints[i].label;
        if (i > 0) {
          EXPECT_GE(r.x, hints[i - 1].rect.x + hints[i - 1].rect.width) << hints[i].label;
        }
      }
      EXPECT_LE(warning->rect.y + warning->rect.height, sign->rect.y);
      EXPECT_LE(warning->rect.x + warning->rect.width, window->rect.x + window->rect.width);
      EXPECT_LE(sign->rect.y + sign->rect.height, window->rect.y + window->rect.height);
      EXPECT_GE(window->rect.y, 0);
      EXPECT_LE(window->rect.x + window->rect.width, size.x);
      EXPECT_LE(window->rect.y + window->rect.height, size.y);
    }
  }
}

// The funded wallet, its server giving estimates.
class FundedForFeeLine : public testing::FundedSendDialog {
 protected:
  void prepare_server() override {
    chainsim.post("/fee_estimates", {{"estimates", {{"1", 11.2}, {"3", 7.0}, {"6", 2.5}}}});
  }
  void SetUp() override {
    FundedSendDialog::SetUp();
    for (int i = 0; i < 3; ++i) ui.frame();
  }

  // The fee of the line "Fee: N sat · Total: M sat" of the last frame, after
  // checking the total is the amount plus it; nullopt without the line.
  std::optional<std::uint64_t> shown_fee(std::uint64_t amount) {
    const auto lines = labels_starting("Fee: ");
    if (lines.empty()) return std::nullopt;
    EXPECT_EQ(lines.size(), 1u);
    // Matched byte by byte: the Windows C runtime's scanf reads the middle
    // dot as a character of the current code page.
    std::smatch parts;
    if (!std::regex_match(lines[0], parts, std::regex("Fee: ([0-9]+) sat · Total: ([0-9]+) sat"))) {
      ADD_FAILURE() << "not a fee line: " << lines[0];
      return std::nullopt;
    }
    const std::uint64_t fee = std::stoull(parts[1]);
    const std::uint64_t total = std::stoull(parts[2]);
    EXPECT_EQ(total, amount + fee) << lines[0];
    return fee;
  }
};

TEST_F(FundedForFeeLine, TheLineFollowsTheFieldsAndIsWorkedOutOnlyWhenOneChanges) {
  EXPECT_EQ(labels_starting("~"),
            (std::vector<std::string>{"~10 min · 12 sat/vB", "~30 min · 7", "~1 h · 3"}));
  EXPECT_FALSE(shown_fee(0)) << "no recipient or amount yet";
  ui.app().send_recipient = SEND_RECIPIENT;
  ui.app().send_amount = "0.001";
  ui.frame();
  const auto at_five = shown_fee(100'000);
  ASSERT_TRUE(at_five);
  EXPECT_GE(*at_five, 5u * 141) << "one input, two outputs at 5 sat/vB at least";

  // Frames without a change keep the preview and its draws.
  const auto seed = ui.app().send_preview.seed;
  for (int i = 0; i < 5; ++i) ui.frame();
  EXPECT_EQ(ui.app().send_preview.seed, seed);

  ui.click("~10 min · 12 sat/vB");
  ASSERT_EQ(ui.app().send_fee_rate, "12");
  EXPECT_NE(ui.app().send_preview.seed, seed) << "a changed field is worked out again";
  const auto at_twelve = shown_fee(100'000);
  ASSERT_TRUE(at_twelve);
  EXPECT_GT(*at_twelve, *at_five);

  // Fields that do not make a payment leave the line empty, in either language.
  const struct {
    const char* field;
    const char* text;
  } broken[] = {{"amount", "abc"}, {"amount", "0"}, {"amount", "5"},
                {"fee", "0"},      {"fee", "2.5"},  {"recipient", "tb1qnot"}};
  for (const auto& b : broken) {
    for (const Language language : {Language::English, Language::Russian}) {
      WalletApp& app = ui.app();
      app.language = language;
      app.send_recipient = SEND_RECIPIENT;
      app.send_amount = "0.001";
      app.send_fee_rate = "12";
      std::string& field = std::string(b.field) == "amount" ? app.send_amount
                           : std::string(b.field) == "fee"  ? app.send_fee_rate
                                                            : app.send_recipient;
      field = b.text;
      ui.frame();
      EXPECT_TRUE(labels_starting("Fee: ").empty() && labels_starting("Комиссия: ").empty())
          << b.field << " \"" << b.text << "\"";
    }
  }
  ui.app().send_recipient = SEND_RECIPIENT;
  ui.app().send_amount = "0.001";
  ui.app().send_fee_rate = "12";
  ui.frame();
  const auto russian = labels_starting("Комиссия: ");
  ui.app().language = Language::English;
  ui.frame();
  const auto fee = shown_fee(100'000);
  ASSERT_TRUE(fee);
  EXPECT_EQ(russian, std::vector<std::string>{"Комиссия: " + std::to_string(*fee) +
                                              " sat · Итого: " + std::to_string(100'000 + *fee) + " sat"});
}

// The issue's own case: 500 sat/vB on 50 000 sat. The warning sits between
// the fee line and the acknowledgement, inside the dialog, in both languages,
// and goes once the rate is usual again.
TEST_F(FundedForFeeLine, AHighFeeIsCalledOutBeforeTheAcknowledgement) {
  ui.app().send_recipient = SEND_RECIPIENT;
  ui.app().send_amount = "0.0005";
  ui.app().send_fee_rate = "500";
  ui.frame();
  const auto fee = shown_fee(50'000);
  ASSERT_TRUE(fee);
  const std::string share = percent_of(*fee, 50'000, Language::English);
  EXPECT_GE(*fee, 500u * 110) << "one input and two outputs at 500 sat/vB at least";
  const std::string warning =
      "High fee: " + share + " of the amount, over twice the server's ~10 min estimate (12 sat/vB)";
  EXPECT_EQ(labels_starting("High fee: "), std::vector<std::string>{warning});
  const auto line = ui.find(warning);
  const auto fee_line = labels_starting("Fee: ");
  const auto tick = ui.find(tr(Language::English, texts::SEND_CONFIRM));
  const auto window = ui.find(tr(Language::English, texts::SEND_TITLE));
  ASSERT_TRUE(line && tick && window && fee_line.size() == 1);
  EXPECT_GE(line->rect.y, ui.find(fee_line[0])->rect.y + ui.find(fee_line[0])->rect.height);
  EXPECT_LE(line->rect.y + line->rect.height, tick->rect.y);
  EXPECT_LE(line->rect.x + line->rect.width, window->rect.x + window->rect.width);

  ui.app().language = Language::Russian;
  ui.frame();
  EXPECT_EQ(labels_starting("Высокая комиссия: "),
            std::vector<std::string>{"Высокая комиссия: " + percent_of(*fee, 50'000, Language::Russian) +
                                     " от суммы, вдвое выше оценки сервера на ~10 мин (12 sat/vB)"});

  ui.app().language = Language::English;
  ui.frame();
  ui.click("~30 min · 7");
  EXPECT_TRUE(labels_starting("High fee: ").empty());
  ui.app().send_fee_rate = "2";
  ui.frame();
  EXPECT_EQ(
      labels_starting("Below "),
      std::vector<std::string>{"Below the server's ~1 h estimate (3 sat/vB): the payment may wait long"});
}

TEST_F(FundedForFeeLine, TheBroadcastPaymentPaysTheFeeTheLineShowed) {
  auto broadcast = capture_broadcast();
  // 0.0012 BTC from coins of 150 000 and 30 000 sat: no set pays it without
  // change, so the random draw decides between one coin and both.
  ui.app().send_recipient = SEND_RECIPIENT;
  ui.app().send_amount = "0.0012";
  ui.click("~30 min · 7");
  const auto fee = shown_fee(120'000);
  ASSERT_TRUE(fee);
  ui.app().send_confirmed = true;
  ui.frame();
  ui.click(SIGN);
  wait_until_idle(ui);
  ASSERT_TRUE(ui.app().status.starts_with("Transaction sent: ")) << ui.app().status;
  EXPECT_TRUE(ui.app().status.ends_with(" · fee: " + std::to_string(*fee) + " sat")) << ui.app().status;
  ASSERT_TRUE(*broadcast);

  // The oracle, which shares nothing with the wallet, finds the same fee.
  const bitcoin::Transaction& tx = **broadcast;
  const auto prevouts = spent_coins(tx);
  const auto verdict = talvo::test::verify_with_oracle(bitcoin::to_hex(bitcoin::serialize_transaction(tx)),
                                                       prevouts, {{"fee", *fee}});
  EXPECT_TRUE(verdict["ok"].get<bool>()) << verdict.dump();

  // The estimates outlive the payment's new figures.
  ui.click("SEND");
  ui.frame();
  EXPECT_EQ(labels_starting("~").size(), 3u);
}

}  // namespace
}  // namespace app
