// The history window: opened from the transaction counter, one row per
// transaction with a copy button, only the rows in view drawn while every
// row's id is named in the widget dump, and a fit in the smallest window.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/automation/widget_dump.h"
#include "app/screens/history_table.h"
#include "app_test_support.h"
#include "send_dialog.h"
#include "bitcoin/address.h"
#include "bitcoin/transaction.h"
#include "scoped_environment.h"

namespace app {
namespace {

using testing::make_open_wallet;
using testing::UiHarness;

constexpr const char* TITLE = "Transaction history";
constexpr std::uint64_t FIRST_SEEN = 1'700'000'000;

// `count` payments to the wallet's receive address, each seen a second after
// the one before; returns their ids, oldest first.
std::vector<std::string> receive_payments(OpenWallet& open, int count) {
  const bitcoin::Bytes script = *bitcoin::parse_address(open.receive_address, open.wallet.network);
  std::vector<std::string> txids;
  for (int i = 0; i < count; ++i) {
    bitcoin::Transaction tx;
    tx.inputs.push_back(
        {{bitcoin::sha256(bitcoin::as_bytes("payer " + std::to_string(i))), 0}, {}, 0xFFFFFFFD, {}});
    tx.outputs.push_back({1'000u + static_cast<std::uint64_t>(i), script});
    txids.push_back(bitcoin::txid_to_hex(open.wallet.chain.insert_unconfirmed(tx, FIRST_SEEN + i)));
  }
  return txids;
}

struct History {
  explicit History(int payments, ImVec2 size = {960, 540}) : ui(size) {
    ui.app().language = Language::English;
    ui.app().open_wallet.emplace(make_open_wallet("ESPLORA · DIRECT", bitcoin::NetworkKind::Signet));
    txids = receive_payments(*ui.app().open_wallet, payments);
    ui.frame();
  }
  void open() {
    ui.click("transactions_counter");
    // A new window takes a few frames to size itself.
    for (int i = 0; i < 3; ++i) ui.frame();
  }
  int shown(const char* label) const {
    return static_cast<int>(std::count_if(widget_registry().begin(), widget_registry().end(),
                                          [&](const WidgetRecord& r) { return r.label == label; }));
  }
  UiHarness ui;
  std::vector<std::string> txids;
};

TEST(HistoryWindow, TheTransactionCounterOpensItNewestFirstWithACopyButtonPerRow) {
  History h(3);
  EXPECT_FALSE(h.ui.shows(TITLE));
  h.open();
  ASSERT_TRUE(h.ui.app().history_open);
  EXPECT_TRUE(h.ui.shows(TITLE));
  EXPECT_EQ(h.shown("COPY"), 3);
  // The first row is the latest payment; its button copies the whole id.
  ImGui::SetClipboardText("something else");
  h.ui.click("COPY");
  EXPECT_STREQ(ImGui::GetClipboardText(), h.txids.back().c_str());
  EXPECT_EQ(h.ui.app().status, "Transaction ID copied");
  // The close control closes it.
  h.ui.click("history_close");
  EXPECT_FALSE(h.ui.app().history_open);
  h.ui.frame();
  EXPECT_FALSE(h.ui.shows(TITLE));
}

TEST(HistoryWindow, AnEmptyWalletSaysSo) {
  History h(0);
  h.open();
  EXPECT_TRUE(h.ui.shows("No transactions yet"));
  h.ui.app().language = Language::Russian;
  h.ui.frame();
  EXPECT_TRUE(h.ui.shows("История транзакций"));
  EXPECT_TRUE(h.ui.shows("Транзакций пока нет"));
}

TEST(HistoryWindow, ThousandsOfRowsDrawOnlyThoseInViewButTheDumpNamesEveryId) {
  History h(2'000);
  h.open();
  const int buttons = h.shown("COPY");
  EXPECT_GT(buttons, 3);
  EXPECT_LT(buttons, 40) << "rows out of view are not drawn";
  // Made once, not per frame.
  const auto rows = h.ui.app().open_wallet->history;
  ASSERT_TRUE(rows);
  h.ui.frame();
  EXPECT_EQ(h.ui.app().open_wallet->history, rows);

  const std::string dump = format_widget_registry();
  for (const std::string& txid : h.txids) {
    ASSERT_NE(dump.find("\t" + txid + "\n"), std::string::npos) << txid;
  }
  // The oldest, last row lies far below the window.
  const std::size_t line_end = dump.find("\t" + h.txids.front() + "\n");
  const std::size_t line_start = dump.rfind('\n', line_end) + 1;
  float x = 0, y = 0;
  ASSERT_EQ(std::sscanf(dump.c_str() + line_start, "label\t%f\t%f", &x, &y), 2);
  EXPECT_GT(y, 540.0f);
}

TEST(HistoryWindow, ClosesWithTheWallet) {
  History h(2);
  h.open();
  h.ui.app().open_wallet.reset();
  h.ui.frame();
  EXPECT_FALSE(h.ui.app().history_open);
  EXPECT_FALSE(h.ui.shows(TITLE));
}

// A payment takes the wallet to its worker; the history, never opened
// before, still shows the rows the wallet had when it left.
TEST(HistoryWindow, ShowsTheRowsWhileAPaymentHoldsTheWallet) {
  History h(3);
  auto gate = std::make_shared<std::promise<void>>();
  h.ui.app().services.broadcast = [released = gate->get_future().share()](
                                      const bitcoin::Transaction&, network::BackendKind, const std::string&,
                                      bool, const std::optional<std::string>&) -> talvo::Result<void> {
    released.wait();
    return talvo::fail("not sent: the test holds the payment");
  };
  WalletApp& app = h.ui.app();
  app.send_open = true;
  app.send_recipient = testing::SEND_RECIPIENT;
  app.send_amount = "0.00000600";
  app.send_fee_rate = "1";
  h.ui.frame();
  app.send_confirmed = true;
  h.ui.frame();
  h.ui.click("SIGN & BROADCAST");
  ASSERT_TRUE(app.send_job) << app.status;
  app.history_open = true;
  for (int i = 0; i < 3; ++i) h.ui.frame();
  EXPECT_TRUE(h.ui.shows(TITLE));
  EXPECT_FALSE(h.ui.shows("No transactions yet"));
  EXPECT_EQ(h.shown("COPY"), 3);
  gate->set_value();
  testing::wait_until_idle(h.ui);
  EXPECT_FALSE(app.send_job);
  EXPECT_TRUE(app.status.starts_with("Broadcast error: ")) << app.status;
}

TEST(HistoryWindow, FitsTheSmallestAndTheDefaultWindowInBothLanguages) {
  for (const ImVec2 size : {ImVec2{820, 460}, ImVec2{960, 540}}) {
    for (const Language language : {Language::Russian, Language::English}) {
      SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y) +
                   (language == Language::Russian ? " ru" : " en"));
      History h(50, size);
      h.ui.app().language = language;
      h.open();
      const auto window = h.ui.find(tr(language, texts::HISTORY_TITLE));
      ASSERT_TRUE(window);
      EXPECT_GE(window->rect.x, 0);
      EXPECT_GE(window->rect.y, 0);
      EXPECT_LE(window->rect.x + window->rect.width, size.x);
      EXPECT_LE(window->rect.y + window->rect.height, size.y);
      // Every drawn copy button lies inside the window.
      int buttons = 0;
      for (const WidgetRecord& r : widget_registry()) {
        if (r.label != tr(language, texts::HISTORY_COPY)) continue;
        ++buttons;
        EXPECT_LE(r.rect.x + r.rect.width, window->rect.x + window->rect.width);
      }
      EXPECT_GT(buttons, 3);
    }
  }
}

// A pending payment of the wallet to someone else, spending a coin it
// received: its row alone gets SPEED UP, which fits the smallest window in
// either language and opens the speed-up dialog over the history.
TEST(HistoryWindow, APendingPaymentHasASpeedUpButtonThatFitsTheSmallestWindow) {
  for (const Language language : {Language::Russian, Language::English}) {
    History h(1, {820, 460});
    OpenWallet& open = *h.ui.app().open_wallet;
    const bitcoin::Hash256 received = *bitcoin::txid_from_hex(h.txids.front());
    bitcoin::Transaction payment;
    payment.inputs.push_back({{received, 0}, {}, bitcoin::SEQUENCE_RBF_ENABLED, {}});
    payment.outputs.push_back({500, *bitcoin::parse_address("tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx",
                                                            bitcoin::NetworkKind::Signet)});
    open.wallet.chain.insert_unconfirmed(payment, FIRST_SEEN + 10);
    h.ui.app().language = language;
    h.open();
    const char* speed_up = tr(language, texts::HISTORY_SPEED_UP);
    EXPECT_EQ(h.shown(speed_up), 1) << "the payment's row only";
    const auto window = h.ui.find(tr(language, texts::HISTORY_TITLE));
    const auto button = h.ui.find(speed_up);
    ASSERT_TRUE(window && button);
    EXPECT_LE(button->rect.x + button->rect.width, window->rect.x + window->rect.width);
    EXPECT_LE(window->rect.x + window->rect.width, 820);
    h.ui.click(speed_up);
    h.ui.frame();
    EXPECT_TRUE(h.ui.app().speed_up.open);
    EXPECT_TRUE(h.ui.shows(tr(language, texts::SPEED_UP_TITLE)));
  }
}

TEST(HistoryTable, RowsAsText) {
  std::optional<talvo::test::ScopedTimeZone> zone(std::in_place, "UTC");
  const bitcoin::Hash256 id =
      *bitcoin::txid_from_hex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
  const chain::HistoryRow rows[] = {
      {.txid = id,
       .direction = chain::Direction::Sent,
       .net_sats = -31'000,
       .fee_sats = 1'000,
       .height = 7,
       .confirmations = 3,
       .time = 1'700'000'000},
      {.txid = id,
       .direction = chain::Direction::Received,
       .net_sats = 4'000,
       .fee_sats = std::nullopt,
       .height = std::nullopt,
       .confirmations = 0,
       .time = 1'700'000'060},
  };
  const HistoryTable table = make_history_table(rows);
  ASSERT_EQ(table.lines.size(), 2u);
  EXPECT_EQ(table.lines[0].net, "-31000");
  EXPECT_EQ(table.lines[0].fee, "1000");
  EXPECT_EQ(table.lines[0].confirmations, "3");
  EXPECT_FALSE(table.lines[0].pending);
  EXPECT_EQ(table.lines[0].date, "2023-11-14 22:13");
  EXPECT_EQ(table.lines[0].short_txid, "00112233…ccddeeff");
  EXPECT_EQ(table.lines[1].net, "+4000");
  EXPECT_EQ(table.lines[1].fee, "—");
  EXPECT_TRUE(table.lines[1].pending);
  EXPECT_EQ(table.lines[1].date, "2023-11-14 22:14");
  EXPECT_EQ((*table.txids)[0], "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");

  // The user's time zone, not UTC.
  zone.emplace("MSK-3");
  EXPECT_EQ(format_local_date(1'700'000'000), "2023-11-15 01:13");
}

}  // namespace
}  // namespace app
