// The wallet screen's figures and buttons, and the backup window over it.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "app/automation/widget_dump.h"
#include "app/jobs/wallet_job.h"
#include "app_test_support.h"

namespace app {
namespace {

using testing::make_open_wallet;
using testing::UiHarness;

// Differs from the test phrase the wallet is built from, so a match on screen can only come from
// new_phrase. The compiler joins the adjacent literals into one string of 24 words.
constexpr const char* PHRASE_24 =
    "legal winner thank year wave sausage worth useful legal winner thank year wave sausage worth useful "
    "legal "
    "winner thank year wave sausage worth title";

// Wide enough that a dialog at the centre never covers the wallet screen's
// buttons on the left.
const ImVec2 WIDE{2400, 800};

// Puts the wallet straight into the app without a job, so the passwords, the status and the backup
// window are not involved. The harness drew its first frames with no wallet, hence the extra one
// here: find and click only know the widgets of the last frame.
struct Screen {
  Screen() : ui(WIDE) {
    ui.app().language = Language::English;
    ui.app().open_wallet.emplace(make_open_wallet("ESPLORA · DIRECT", bitcoin::NetworkKind::Signet));
    ui.frame();
  }
  UiHarness ui;
};

TEST(WalletScreen, EmptyWalletShowsZeros) {
  Screen s;
  EXPECT_TRUE(s.ui.shows("0 sat"));
  // The bare number is the transaction count; the balance carries its unit.
  EXPECT_TRUE(s.ui.shows("0"));
  EXPECT_TRUE(s.ui.shows("Confirmed: 0"));
  EXPECT_TRUE(s.ui.shows("Pending: 0"));
  EXPECT_TRUE(s.ui.shows("BITCOIN SIGNET · Backend: ESPLORA · DIRECT"));
  EXPECT_TRUE(s.ui.shows("Change address: " + s.ui.app().open_wallet->change_address));
  // The address box is registered under this fixed name, not under the address it shows.
  EXPECT_TRUE(s.ui.shows("receive_address"));
}

TEST(WalletScreen, FiguresComeFromTheSyncSummary) {
  Screen s;
  // Refers into the open wallet, so it is valid only while that wallet stays open.
  wallet::SyncSummary& sync = s.ui.app().open_wallet->sync;
  sync.confirmed = 1000;
  sync.trusted_pending = 20;
  sync.untrusted_pending = 3;
  sync.immature = 400;
  // Matches the parts set above: 1000 + 20 + 3 + 400 = 1423.
  sync.total = 1423;
  sync.tx_count = 7;
  s.ui.frame();
  EXPECT_TRUE(s.ui.shows("1423 sat"));
  EXPECT_TRUE(s.ui.shows("7"));
  EXPECT_TRUE(s.ui.shows("Confirmed: 1000"));
  // Trusted and untrusted pending are shown as one sum, 20 + 3; the 400 immature are not part of
  // it.
  EXPECT_TRUE(s.ui.shows("Pending: 23"));
}

TEST(WalletScreen, CopyAddressPutsExactlyTheAddressOnTheClipboard) {
  Screen s;
  // Overwrites whatever the clipboard held, so the address found afterwards must come from the
  // click.
  ImGui::SetClipboardText("something else");
  s.ui.click("COPY ADDRESS");
  EXPECT_STREQ(ImGui::GetClipboardText(), s.ui.app().open_wallet->receive_address.c_str());
  EXPECT_EQ(s.ui.app().status, "Address copied");
}

// RECEIVE closes only the support dialog; an open send dialog and the wallet itself stay as they
// are.
TEST(WalletScreen, ReceiveClosesTheSupportDialogAndOpensTheReceiveWindow) {
  Screen s;
  s.ui.app().support_open = true;
  s.ui.app().send_open = true;
  // Draws both dialogs first, so the click happens with them on screen.
  s.ui.frame();
  s.ui.click("RECEIVE");
  EXPECT_FALSE(s.ui.app().support_open);
  EXPECT_TRUE(s.ui.app().send_open);
  EXPECT_TRUE(s.ui.app().receive_open);
  EXPECT_TRUE(s.ui.app().open_wallet);
  EXPECT_EQ(s.ui.app().status, "Receive address is shown above");
}

TEST(WalletScreen, SendOpensTheDialogUnticked) {
  Screen s;
  // A tick left from an earlier use of the dialog; opening it again must ask for a new
  // confirmation.
  s.ui.app().send_confirmed = true;
  s.ui.click("SEND");
  EXPECT_TRUE(s.ui.app().send_open);
  EXPECT_FALSE(s.ui.app().send_confirmed);
  EXPECT_TRUE(s.ui.shows("Send Bitcoin"));
}

TEST(WalletScreen, SendIsDisabledWhileOffline) {
  UiHarness ui;
  ui.app().language = Language::English;
  ui.app().open_wallet.emplace(
      make_open_wallet("OFFLINE", bitcoin::NetworkKind::Signet, std::nullopt, "no route"));
  ui.frame();
  // Stops the test here if the button is missing, because the next line dereferences the result.
  ASSERT_TRUE(ui.find("SEND"));
  EXPECT_FALSE(ui.find("SEND")->enabled);
  // The button is still drawn and can be aimed at, but a click on it while disabled must not open
  // the dialog.
  ui.click("SEND");
  EXPECT_FALSE(ui.app().send_open);
  EXPECT_TRUE(ui.find("COPY ADDRESS")->enabled);
  EXPECT_TRUE(ui.find("SYNC")->enabled);
  EXPECT_TRUE(ui.shows("BITCOIN SIGNET · Backend: OFFLINE"));
}

// Offline the coins are unknown: a dash stands for each sum, never a zero
// (even when the figures hold the last known ones); the count stays.
TEST(WalletScreen, OfflineFiguresAreUnknownNotZero) {
  for (const Language language : {Language::English, Language::Russian}) {
    UiHarness ui;
    ui.app().language = language;
    ui.app().open_wallet.emplace(
        make_open_wallet("OFFLINE", bitcoin::NetworkKind::Signet, std::nullopt, "no route"));
    // Non-zero figures make sure the dash comes from being offline and not from an empty summary.
    ui.app().open_wallet->sync.confirmed = 326'254;
    ui.app().open_wallet->sync.total = 326'254;
    ui.frame();
    // Takes the label from the interface's own text table, so the same checks serve both
    // languages.
    const std::string confirmed = tr(language, texts::WALLET_CONFIRMED);
    const std::string pending = tr(language, texts::WALLET_PENDING);
    EXPECT_TRUE(ui.shows("—"));
    EXPECT_TRUE(ui.shows(confirmed + ": —"));
    EXPECT_TRUE(ui.shows(pending + ": —"));
    EXPECT_FALSE(ui.shows("0 sat"));
    EXPECT_FALSE(ui.shows("326254 sat"));
    EXPECT_FALSE(ui.shows(confirmed + ": 0"));
    EXPECT_FALSE(ui.shows(confirmed + ": 326254"));
    EXPECT_FALSE(ui.shows(pending + ": 0"));
  }
}

// Each job empties the password fields, so another sync needs the password typed again. The button
// therefore only closes the wallet and asks for it.
TEST(WalletScreen, SyncClosesTheWallet) {
  Screen s;
  s.ui.click("SYNC");
  EXPECT_FALSE(s.ui.app().open_wallet);
  EXPECT_EQ(s.ui.app().status, "Enter password to sync again");
  // Brings the registry up to date, so that it describes the screen without a wallet.
  s.ui.frame();
  EXPECT_FALSE(s.ui.shows("COPY ADDRESS"));
}

TEST(WalletScreen, LabelsFollowTheLanguage) {
  Screen s;
  s.ui.app().language = Language::Russian;
  s.ui.frame();
  for (const char* text : {"БАЛАНС", "ТРАНЗАКЦИИ", "АДРЕС ПОЛУЧЕНИЯ", "КОПИРОВАТЬ АДРЕС", "ПОЛУЧИТЬ",
                           "ОТПРАВИТЬ", "СИНХРОНИЗИРОВАТЬ", "Подтверждено: 0", "Ожидает: 0"}) {
    EXPECT_TRUE(s.ui.shows(text)) << text;
  }
}

// The backup window over a wallet that was just created.
struct Backup {
  // Delivers the wallet as a job's result instead of setting open_wallet, because taking a result
  // that carries a phrase is what opens the backup window.
  Backup() {
    ui.app().language = Language::English;
    auto [sender, receiver] = platform::make_one_shot_channel<WalletJobResult>();
    ui.app().busy = true;
    ui.app().job_receiver.emplace(std::move(receiver));
    sender.send(make_open_wallet("ESPLORA · DIRECT", bitcoin::NetworkKind::Signet, PHRASE_24));
    // The first frame takes the message and the second lets the new window settle.
    ui.frame();
    ui.frame();
  }
  UiHarness ui;
};

TEST(BackupWindow, ShowsThePhraseUntilConfirmed) {
  Backup b;
  ASSERT_TRUE(b.ui.app().backup_open);
  EXPECT_TRUE(b.ui.shows("IMPORTANT: wallet backup"));
  EXPECT_TRUE(b.ui.shows_secret(PHRASE_24));
  EXPECT_TRUE(b.ui.shows("backup_phrase"));
  // The registry is what the widget dump writes to a file: no phrase in it.
  EXPECT_FALSE(b.ui.registry_holds_text(std::string_view(PHRASE_24).substr(0, 20)));
  ASSERT_TRUE(b.ui.find("I SAVED THE PHRASE"));
  EXPECT_FALSE(b.ui.find("I SAVED THE PHRASE")->enabled);
  // Clicking the disabled button must leave the window open.
  b.ui.click("I SAVED THE PHRASE");
  EXPECT_TRUE(b.ui.app().backup_open) << "cannot be dismissed without the tick";

  b.ui.click("I wrote down the recovery phrase and understand it is required for recovery");
  EXPECT_TRUE(b.ui.app().backup_confirmed);
  EXPECT_TRUE(b.ui.find("I SAVED THE PHRASE")->enabled);
  b.ui.click("I SAVED THE PHRASE");
  EXPECT_FALSE(b.ui.app().backup_open);
  // The tick is cleared along with the window, so it cannot count for a later phrase.
  EXPECT_FALSE(b.ui.app().backup_confirmed);
  ASSERT_TRUE(b.ui.app().open_wallet);
  EXPECT_FALSE(b.ui.app().open_wallet->new_phrase) << "the phrase is released";
  b.ui.frame();
  EXPECT_FALSE(b.ui.shows("IMPORTANT: wallet backup"));
}

// The title and the button are looked up again in each frame, while the phrase belongs to the
// wallet and does not depend on the language.
TEST(BackupWindow, LanguageRelabelsButKeepsThePhrase) {
  Backup b;
  b.ui.app().language = Language::Russian;
  b.ui.frame();
  EXPECT_TRUE(b.ui.shows("ВАЖНО: резервная копия кошелька"));
  EXPECT_TRUE(b.ui.shows("Я СОХРАНИЛ ФРАЗУ"));
  EXPECT_TRUE(b.ui.shows_secret(PHRASE_24));
}

// Changing the route closes the wallet, and the phrase goes with it because the wallet owns it by
// now. The window stays open without the phrase, and it must still be possible to tick and close
// it with no wallet behind it.
TEST(BackupWindow, RouteButtonClosesTheWalletUnderIt) {
  Backup b;
  b.ui.click("TOR: ON");
  EXPECT_FALSE(b.ui.app().open_wallet);
  EXPECT_FALSE(b.ui.app().use_tor);
  EXPECT_TRUE(b.ui.app().backup_open);
  EXPECT_TRUE(b.ui.shows("IMPORTANT: wallet backup"));
  EXPECT_FALSE(b.ui.shows_secret(PHRASE_24));
  b.ui.click("I wrote down the recovery phrase and understand it is required for recovery");
  b.ui.click("I SAVED THE PHRASE");
  EXPECT_FALSE(b.ui.app().backup_open);
  EXPECT_FALSE(b.ui.app().backup_confirmed);
  EXPECT_FALSE(b.ui.app().open_wallet);
}

TEST(BackupWindow, SyncButtonClosesTheWalletUnderIt) {
  Backup b;
  // The window floats at the centre and may cover the button: find a window
  // height at which the button is free, as a user would by resizing.
  auto covered = [&b] {
    // Both records are copied from the last frame, so covered has to be called again after each
    // resize. The dereferences rely on both widgets being drawn.
    const WidgetRecord sync = *b.ui.find("SYNC");
    const WidgetRecord window = *b.ui.find("IMPORTANT: wallet backup");
    // Two rectangles overlap only if they do so on both axes. A button from x 10 to 110 beside a
    // window that starts at 200 fails the first comparison, so it is free whatever the heights
    // are.
    return sync.rect.x + sync.rect.width > window.rect.x && sync.rect.x < window.rect.x + window.rect.width &&
           sync.rect.y + sync.rect.height > window.rect.y && sync.rect.y < window.rect.y + window.rect.height;
  };
  for (float height : {540.0f, 1600.0f, 2400.0f, 3200.0f}) {
    b.ui.resize({960, height});
    // resize has already drawn one frame at the new size; the second lets the window settle in its
    // new place before it is measured.
    b.ui.frame();
    if (!covered()) break;
  }
  // Fails here if none of the heights left the button free, since the click would otherwise land
  // on the window.
  ASSERT_FALSE(covered());
  b.ui.click("SYNC");
  EXPECT_FALSE(b.ui.app().open_wallet);
  EXPECT_EQ(b.ui.app().status, "Enter password to sync again");
  EXPECT_TRUE(b.ui.app().backup_open);
  EXPECT_FALSE(b.ui.shows_secret(PHRASE_24));
}

}  // namespace
}  // namespace app

namespace app {
namespace {

TEST(WidgetDump, OneTabSeparatedLinePerWidget) {
  testing::UiHarness ui;
  ui.app().language = Language::English;
  ui.frame();
  // A copy, because each later frame fills the registry anew.
  const WidgetRecord support = *ui.find("SUPPORT");
  ui.click("password");
  const WidgetRecord password = *ui.find("password");
  // click leaves the pointer outside the window, so it is put back, 4 pixels inside the corner of
  // the field.
  ImGui::GetIO().MousePos = {password.rect.x + 4, password.rect.y + 4};
  ui.frame();
  const std::string dump = format_widget_registry();
  char expected[160];
  // The pointer rests on the password field, which has the keyboard.
  std::snprintf(expected, sizeof expected, "button\t%.0f\t%.0f\t%.0f\t%.0f\t1\t0\t0\tSUPPORT\n",
                support.rect.x, support.rect.y, support.rect.width, support.rect.height);
  // The search ignores the line's position, but the kind, the rounded rectangle, the flags and the
  // label must match in one piece, tabs included.
  EXPECT_NE(dump.find(expected), std::string::npos) << dump;
  std::snprintf(expected, sizeof expected, "field\t%.0f\t%.0f\t%.0f\t%.0f\t1\t1\t1\tpassword\n",
                password.rect.x, password.rect.y, password.rect.width, password.rect.height);
  EXPECT_NE(dump.find(expected), std::string::npos) << dump;
  // First where the frame saw the mouse and whether its button was held.
  std::snprintf(expected, sizeof expected, "mouse\t%.0f\t%.0f\t0\n", password.rect.x + 4,
                password.rect.y + 4);
  EXPECT_TRUE(dump.starts_with(expected)) << dump;
  // One line for the mouse and one for each registered widget; a label containing a line break
  // would upset this count.
  EXPECT_EQ(static_cast<std::size_t>(std::count(dump.begin(), dump.end(), '\n')),
            1 + widget_registry().size());
  // The last number of the mouse line must change from 0 to 1 while the button is held, with the
  // position unchanged.
  ImGui::GetIO().MouseDown[0] = true;
  ui.frame();
  std::snprintf(expected, sizeof expected, "mouse\t%.0f\t%.0f\t1\n", password.rect.x + 4,
                password.rect.y + 4);
  EXPECT_TRUE(format_widget_registry().starts_with(expected)) << format_widget_registry();
}

}  // namespace
}  // namespace app
