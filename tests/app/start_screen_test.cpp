// The start screen driven through the headless harness: its two modes, the
// network selector, the main button and the way into the restore dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/app_paths.h"
#include "ui_harness.h"

namespace app {
namespace {

using testing::UiHarness;

// Drives the start screen, whose mode depends on whether a vault file exists: without one it
// offers to create or restore a wallet, with one it asks for the password to open it. The helper
// writes a placeholder file, since these tests need only its presence and never open it as a
// wallet. The tests call it after building the harness and then draw a frame, because the screen
// notices the file while drawing. Other tests click controls or set fields by hand and check the
// state, the status text and the widget rectangles.
void create_vault_file() {
  std::filesystem::create_directories(vault_path().parent_path());
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // next frame looks for it.
  std::ofstream(vault_path()) << "vault";
}

TEST(StartScreen, CreateModeWithoutVault) {
  UiHarness ui;
  // The list mixes visible texts with the names of the input fields, password and
  // password_confirm, which the registry also finds by label.
  for (const char* label :
       {"СОЗДАТЬ TALVO WALLET", "СЕТЬ", "BITCOIN MAINNET", "SIGNET TEST", "Пароль", "password",
        "Повторите пароль", "password_confirm", "СОЗДАТЬ И СИНХРОНИЗИРОВАТЬ",
        "Рабочая сеть Bitcoin Mainnet. Операции используют реальные BTC.", "ВОССТАНОВИТЬ ИЗ SEED-ФРАЗЫ"}) {
    EXPECT_TRUE(ui.shows(label)) << label;
  }
}

TEST(StartScreen, VaultAppearingSwitchesToOpenModeNextFrame) {
  UiHarness ui;
  create_vault_file();
  ui.frame();
  EXPECT_TRUE(ui.shows("ОТКРЫТЬ TALVO WALLET"));
  EXPECT_TRUE(ui.shows("ОТКРЫТЬ И СИНХРОНИЗИРОВАТЬ"));
  EXPECT_TRUE(ui.shows("password"));
  // Network choice, password repetition and restoring belong to creating a wallet, so they must
  // vanish once a vault exists.
  for (const char* label : {"СЕТЬ", "BITCOIN MAINNET", "password_confirm", "ВОССТАНОВИТЬ ИЗ SEED-ФРАЗЫ"}) {
    EXPECT_FALSE(ui.shows(label)) << label;
  }
  std::filesystem::remove(vault_path());
  ui.frame();
  EXPECT_TRUE(ui.shows("СОЗДАТЬ TALVO WALLET"));
}

TEST(StartScreen, NetworkSelectorSwitchesNetworkAndDescription) {
  UiHarness ui;
  ui.click("EN");
  // The two network buttons keep the same labels in both languages; only the description below
  // them is translated.
  ui.click("SIGNET TEST");
  ui.frame();
  EXPECT_EQ(ui.app().network, bitcoin::NetworkKind::Signet);
  EXPECT_TRUE(ui.shows("Bitcoin Signet test network. Coins have no value."));
  ui.click("BITCOIN MAINNET");
  ui.frame();
  EXPECT_EQ(ui.app().network, bitcoin::NetworkKind::Bitcoin);
  EXPECT_TRUE(ui.shows("Bitcoin Mainnet. Transactions use real BTC."));
}

TEST(StartScreen, TypedPasswordsLandInTheirFields) {
  UiHarness ui;
  // The click gives the field the focus, and typing goes to whichever field has it. The first
  // password is Cyrillic, so text of more than one byte per character is covered too.
  ui.click("password");
  ui.type("пароль-один");
  ui.click("password_confirm");
  ui.type("second one");
  EXPECT_EQ(ui.app().password.view(), "пароль-один");
  EXPECT_EQ(ui.app().password_confirm.view(), "second one");
}

TEST(StartScreen, MainButtonStartsTheJobChecks) {
  UiHarness ui;
  // Seven characters, one short of the minimum of eight. The confirmation is still empty, yet the
  // length message is the one reported, so the length is judged before the two fields are
  // compared.
  ui.app().password.assign("seven77");
  ui.frame();
  ui.click("СОЗДАТЬ И СИНХРОНИЗИРОВАТЬ");
  EXPECT_EQ(ui.app().status, "Пароль должен быть не короче 8 символов");
  EXPECT_FALSE(ui.app().busy);
}

TEST(StartScreen, BusyShowsConnectingAndDisablesOnlyTheMainButton) {
  UiHarness ui;
  ui.app().busy = true;
  ui.frame();
  auto button = ui.find("ПОДКЛЮЧЕНИЕ…");
  ASSERT_TRUE(button);
  EXPECT_FALSE(button->enabled);
  // A click that got through would run the job's checks, which report in the status line, so an
  // unchanged status shows that the disabled button ignored it.
  const std::string status = ui.app().status;
  ui.click("ПОДКЛЮЧЕНИЕ…");
  EXPECT_EQ(ui.app().status, status);
  // The other controls stay usable while a job runs.
  ui.click("SIGNET TEST");
  EXPECT_EQ(ui.app().network, bitcoin::NetworkKind::Signet);
  ui.click("ВОССТАНОВИТЬ ИЗ SEED-ФРАЗЫ");
  EXPECT_TRUE(ui.app().restore_open);
}

TEST(StartScreen, RestoreButtonOpensTheRestoreDialog) {
  UiHarness ui;
  ui.click("ВОССТАНОВИТЬ ИЗ SEED-ФРАЗЫ");
  ui.frame();
  EXPECT_TRUE(ui.app().restore_open);
  EXPECT_TRUE(ui.shows("Восстановить TALVO WALLET"));
}

// The screen fits its box at the smallest window and stays inside at others.
TEST(StartScreen, ContentStaysInsideTheMainBox) {
  UiHarness ui;
  for (ImVec2 size : {ImVec2{960, 540}, ImVec2{1380, 752}, ImVec2{1300, 560}}) {
    ui.resize(size);
    ui.frame();
    const Rect box = map_design_rect(MAIN_BOX, {0, 0, size.x, size.y});
    for (const char* label : {"СОЗДАТЬ TALVO WALLET", "password", "СОЗДАТЬ И СИНХРОНИЗИРОВАТЬ"}) {
      auto widget = ui.find(label);
      // The result may be empty, so the test stops here before reading its rectangle.
      ASSERT_TRUE(widget) << label;
      EXPECT_GE(widget->rect.x, box.x) << label;
      EXPECT_LE(widget->rect.y + widget->rect.height, box.y + box.height) << label << " at " << size.x;
    }
  }
}

// Every control of both modes, in both languages, lies inside the smallest
// window and the default one (at 820 x 460 the full gaps would push the restore
// button below the window's edge).
TEST(StartScreen, EveryControlFitsTheSmallestWindow) {
  for (bool with_vault : {false, true}) {
    for (Language language : {Language::Russian, Language::English}) {
      for (ImVec2 size : {ImVec2{820, 460}, ImVec2{960, 540}}) {
        // Two modes, two languages and two sizes make eight combinations, each with a new harness
        // so that language and fields begin from their start values.
        UiHarness ui(size);
        if (with_vault) create_vault_file();
        ui.app().language = language;
        ui.frame();
        // The second frame repeats the layout after the change of mode and language, and the
        // rectangles below come from that repeat.
        ui.frame();
        // Without this floor an empty registry would let the loop below pass with nothing checked.
        ASSERT_GE(widget_registry().size(), 8u);
        for (const WidgetRecord& widget : widget_registry()) {
          EXPECT_GE(widget.rect.x, 0) << widget.label;
          EXPECT_GE(widget.rect.y, 0) << widget.label;
          EXPECT_LE(widget.rect.x + widget.rect.width, size.x) << widget.label << " at " << size.x;
          EXPECT_LE(widget.rect.y + widget.rect.height, size.y) << widget.label << " at " << size.y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace app
