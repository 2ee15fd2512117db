// The application shell driven through the headless harness: start values,
// the header's buttons and the language switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ui/layout.h"
#include "app/ui/texts.h"
#include "ui_harness.h"

namespace app {
namespace {

using testing::UiHarness;

// Runs the application shell without a real window. Each test builds its own UiHarness, then
// either writes to the WalletApp state directly or clicks a widget by its label, and reads back
// both the state and the labels drawn. Labels follow the current language and route, so a click
// has to name the text on screen at that moment. State set by hand shows only after a frame is
// drawn, which is why frame() often comes between a change and a check. One test creates a second
// app itself, to step through the loading of the background picture.
TEST(Shell, StartValues) {
  UiHarness ui;
  const WalletApp& s = ui.app();
  // The harness has been through the picture's upload by the time its constructor returns, so the
  // size is recorded and the background handle is set. An app fresh from create_app has neither,
  // as the background test below shows.
  EXPECT_EQ(ui.uploaded_width, 1380);
  EXPECT_EQ(ui.uploaded_height, 752);
  EXPECT_NE(s.background, nullptr);
  EXPECT_FALSE(s.open_wallet);
  EXPECT_FALSE(s.job_receiver);
  EXPECT_TRUE(s.password.empty());
  EXPECT_TRUE(s.password_confirm.empty());
  EXPECT_EQ(s.status, "Готов к запуску");
  EXPECT_EQ(s.donation_address, "");
  EXPECT_EQ(s.donation_input, "");
  EXPECT_EQ(s.send_recipient, "");
  EXPECT_EQ(s.send_amount, "");
  EXPECT_EQ(s.send_fee_rate, "5");
  EXPECT_TRUE(s.restore_phrase.empty());
  EXPECT_TRUE(s.restore_password.empty());
  EXPECT_TRUE(s.restore_confirm.empty());
  EXPECT_EQ(s.language, Language::Russian);
  EXPECT_TRUE(s.use_tor);
  EXPECT_EQ(s.network, bitcoin::NetworkKind::Bitcoin);
  EXPECT_FALSE(s.busy || s.support_open || s.backup_open || s.backup_confirmed || s.send_open ||
               s.send_confirmed || s.restore_open);
}

TEST(Shell, DonationAddressIsLoadedTrimmedAtStart) {
  // The second argument is the text the address is loaded from. The two spaces in front and the
  // space, CR and LF behind must all go, and the input field starts with the same trimmed text.
  UiHarness ui({960, 540}, "  bc1qexampleaddress \r\n");
  EXPECT_EQ(ui.app().donation_address, "bc1qexampleaddress");
  EXPECT_EQ(ui.app().donation_input, "bc1qexampleaddress");
}

TEST(Shell, HeaderShowsRussianAtStart) {
  UiHarness ui;
  // The language button names the language it switches to, so it reads EN while the interface is
  // Russian.
  for (const char* label : {"TALVO WALLET · ТОЛЬКО BITCOIN", "EN", "TOR: ВКЛ", "ПОДДЕРЖАТЬ",
                            "Готов к запуску", "Snowflake → Tor → Bitcoin backend"}) {
    EXPECT_TRUE(ui.shows(label)) << label;
  }
}

TEST(Shell, LanguageSwitchRelabelsEverythingButKeepsStatus) {
  UiHarness ui;
  ui.app().support_open = true;  // a dialog title must switch too
  ui.frame();
  // Stops the test here if the dialog was never drawn; otherwise the later check that its Russian
  // title is gone would pass for nothing.
  ASSERT_TRUE(ui.shows("Поддержать TALVO WALLET"));

  ui.click("EN");
  ui.frame();
  EXPECT_EQ(ui.app().language, Language::English);
  for (const char* label :
       {"TALVO WALLET · BITCOIN ONLY", "RU", "TOR: ON", "SUPPORT", "Support TALVO WALLET"}) {
    EXPECT_TRUE(ui.shows(label)) << label;
  }
  // The Russian labels must be gone as well, which shows that the widgets were relabelled and not
  // drawn twice.
  for (const char* label :
       {"TALVO WALLET · ТОЛЬКО BITCOIN", "EN", "TOR: ВКЛ", "ПОДДЕРЖАТЬ", "Поддержать TALVO WALLET"}) {
    EXPECT_FALSE(ui.shows(label)) << label;
  }
  // The status was composed in Russian and keeps its text and language.
  EXPECT_EQ(ui.app().status, "Готов к запуску");
  EXPECT_TRUE(ui.shows("Готов к запуску"));

  ui.click("RU");
  ui.frame();
  EXPECT_EQ(ui.app().language, Language::Russian);
  EXPECT_TRUE(ui.shows("TALVO WALLET · ТОЛЬКО BITCOIN"));
}

TEST(Shell, RouteButtonFlipsRouteWithNoWalletOpen) {
  UiHarness ui;
  ui.click("TOR: ВКЛ");
  ui.frame();
  EXPECT_FALSE(ui.app().use_tor);
  EXPECT_EQ(ui.app().status, "Режим сети изменён. Откройте кошелёк для синхронизации.");
  EXPECT_TRUE(ui.shows("TOR: ВЫКЛ"));
  EXPECT_TRUE(ui.shows("Прямое подключение → Bitcoin backend"));

  // The button now has to be found by its English label in the OFF state. The status written by
  // this second flip is English, because a status is composed in the language current at the time
  // of the click.
  ui.click("EN");
  ui.click("TOR: OFF");
  ui.frame();
  EXPECT_TRUE(ui.app().use_tor);
  EXPECT_EQ(ui.app().status, "Network mode changed. Open the wallet to sync.");
  EXPECT_TRUE(ui.shows("Snowflake → Tor → Bitcoin backend"));
}

TEST(Shell, RouteButtonClosesTheOpenWallet) {
  UiHarness ui;
  // The wallet is placed straight into the state, so no job or server is involved and closing it
  // can only come from the click.
  ui.app().open_wallet.emplace(testing::make_open_wallet("ESPLORA · TOR"));
  ui.frame();
  ui.click("TOR: ВКЛ");
  EXPECT_FALSE(ui.app().open_wallet);
  EXPECT_FALSE(ui.app().use_tor);
}

TEST(Shell, RouteButtonDoesNothingWhileBusy) {
  UiHarness ui;
  ui.app().busy = true;
  ui.app().status = "Запуск Snowflake → Tor…";
  // With a wallet open and a status unlike the starting one, each effect of a route flip would
  // show: the flag, the closed wallet and the new text.
  ui.app().open_wallet.emplace(testing::make_open_wallet("ELECTRUM · TOR"));
  ui.frame();
  ui.click("TOR: ВКЛ");
  EXPECT_TRUE(ui.app().use_tor);
  EXPECT_TRUE(ui.app().open_wallet);
  EXPECT_EQ(ui.app().status, "Запуск Snowflake → Tor…");
  EXPECT_TRUE(ui.app().busy);
}

TEST(Shell, SupportButtonOpensTheSupportDialog) {
  UiHarness ui;
  ui.click("ПОДДЕРЖАТЬ");
  ui.frame();
  EXPECT_TRUE(ui.app().support_open);
  EXPECT_TRUE(ui.shows("Поддержать TALVO WALLET"));
}

TEST(Shell, RepaintIntervalOnlyWhileBusy) {
  UiHarness ui;
  // A negative interval means no timed repaint is wanted, so an idle window sleeps until something
  // happens.
  EXPECT_LT(repaint_after_ms(ui.app()), 0);
  ui.app().busy = true;
  EXPECT_EQ(repaint_after_ms(ui.app()), 200);
}

// The picture is decoded off the start-up path: the state comes back before
// any decoding has begun, and once started the window keeps polling until a
// frame uploads the decoded pixels once, and then sleeps again; starting
// again decodes nothing more.
TEST(Shell, BackgroundIsDecodedAfterStartAndUploadedOnce) {
  // The upload callback holds a reference to the counter, so the counter is declared before the
  // app and outlives it. The callback returns a made-up handle, 7, which is only compared here and
  // never drawn.
  UiHarness ui;
  int uploads = 0;
  WalletApp app = create_app([&uploads](const RgbaImage& image) {
    ++uploads;
    EXPECT_EQ(image.width, 1380);
    EXPECT_EQ(image.height, 752);
    return reinterpret_cast<ImTextureID>(7);
  });
  EXPECT_EQ(app.background, nullptr);
  EXPECT_FALSE(app.background_pixels.valid());
  // With nothing started there is nothing to show, and asking does not start the decoding.
  EXPECT_FALSE(show_background_when_decoded(app));
  start_background_decoding(app);
  EXPECT_EQ(uploads, 0);
  EXPECT_EQ(repaint_after_ms(app), BACKGROUND_POLL_INTERVAL_MS);
  // Waiting makes the result independent of how fast the decoding runs. Without it this call could
  // come too early and return false.
  ASSERT_TRUE(show_background_when_decoded(app, /*wait=*/true));
  EXPECT_EQ(app.background, reinterpret_cast<ImTextureID>(7));
  EXPECT_TRUE(show_background_when_decoded(app));
  // The picture is already uploaded, so this start must leave no pending result behind; the count
  // of one covers the repeated show call as well.
  start_background_decoding(app);
  EXPECT_FALSE(app.background_pixels.valid());
  EXPECT_EQ(uploads, 1);
  EXPECT_LT(repaint_after_ms(app), 0);
}

// The header's content sits inside the mapped header box at any window size.
TEST(Shell, HeaderStaysInsideItsBoxAtSeveralSizes) {
  UiHarness ui;
  // The sizes differ in shape as well as scale: 1300x560 is about 2.3 times as wide as high,
  // 1000x900 only about 1.1 times.
  for (ImVec2 size : {ImVec2{960, 540}, ImVec2{1380, 752}, ImVec2{1300, 560}, ImVec2{1000, 900}}) {
    ui.resize(size);
    ui.frame();
    const Rect box = map_design_rect(HEADER_BOX, {0, 0, size.x, size.y});
    for (const char* label : {"TALVO WALLET · ТОЛЬКО BITCOIN", "EN", "TOR: ВКЛ", "ПОДДЕРЖАТЬ"}) {
      auto widget = ui.find(label);
      ASSERT_TRUE(widget) << label;
      EXPECT_GE(widget->rect.x, box.x) << label << " at " << size.x << "x" << size.y;
      EXPECT_GE(widget->rect.y, box.y) << label;
      EXPECT_LE(widget->rect.x + widget->rect.width, box.x + box.width) << label;
      EXPECT_LE(widget->rect.y + widget->rect.height, box.y + box.height) << label;
    }
  }
}

}  // namespace
}  // namespace app
