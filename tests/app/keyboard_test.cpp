// Keyboard use, driven through the headless harness: Enter in the password
// fields, Escape on the dialogs, and Tab through fields, check boxes and
// buttons in reading order without selecting a field's text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_paths.h"
#include "ui_harness.h"

namespace app {
namespace {

using testing::make_open_wallet;
using testing::UiHarness;

void create_vault_file() {
  std::filesystem::create_directories(vault_path().parent_path());
  std::ofstream(vault_path()) << "vault";
}

// Enter in any password field of the start screen presses its main button:
// the job's own checks answer in the status line.
TEST(Keyboard, EnterInAPasswordFieldPressesTheMainButton) {
  struct Case {
    const char* name;
    bool with_vault;
    const char* field;
    const char* typed;
    const char* status;
  };
  const Case cases[] = {
      {"open mode, password", true, "password", "seven77", "Пароль должен быть не короче 8 символов"},
      {"create mode, password", false, "password", "long enough", "Пароли не совпадают"},
      {"create mode, confirmation", false, "password_confirm", "long enough",
       "Пароль должен быть не короче 8 символов"},
  };
  for (const Case& c : cases) {
    UiHarness ui;
    if (c.with_vault) create_vault_file();
    ui.frame();
    ui.click(c.field);
    ui.type(c.typed);
    ASSERT_EQ(ui.app().status, "Готов к запуску") << c.name;
    ui.press_key(ImGuiKey_Enter);
    EXPECT_EQ(ui.app().status, c.status) << c.name;
  }
}

TEST(Keyboard, EnterDoesNothingWhileAJobRuns) {
  UiHarness ui;
  create_vault_file();
  ui.app().busy = true;
  ui.frame();
  ui.click("password");
  ui.type("seven77");
  ui.press_key(ImGuiKey_Enter);
  EXPECT_EQ(ui.app().status, "Готов к запуску");
}

struct RestoreUi : UiHarness {
  RestoreUi() {
    app().restore_open = true;
    frame();
    frame();
  }
};

// Enter in the new password moves on to the confirmation; Enter there
// presses RESTORE & SYNC.
TEST(Keyboard, EnterInTheRestoreDialogsLastFieldPressesRestore) {
  RestoreUi ui;
  ui.app().restore_phrase.assign(testing::TEST_PHRASE);
  ui.click("restore_password");
  ui.type("password1");
  ui.press_key(ImGuiKey_Enter);
  EXPECT_EQ(ui.editing_field(), "restore_confirm");
  ui.type("password2");
  EXPECT_EQ(ui.app().restore_confirm.view(), "password2");
  EXPECT_EQ(ui.app().status, "Готов к запуску") << "Enter in the first password restores nothing";
  ui.press_key(ImGuiKey_Enter);
  EXPECT_EQ(ui.app().status, "Пароли не совпадают");
}

// Escape closes the dialog in front, as its close control does, and a field
// being edited keeps what was typed.
TEST(Keyboard, EscapeClosesTheFrontDialog) {
  UiHarness ui;
  ui.click("ПОДДЕРЖАТЬ");
  ui.app().restore_open = true;
  ui.frame();
  ui.frame();
  ui.click("restore_password");
  ui.type("typed");
  ui.press_key(ImGuiKey_Escape);
  EXPECT_FALSE(ui.app().restore_open);
  EXPECT_TRUE(ui.app().support_open) << "only the front dialog closes";
  EXPECT_EQ(ui.app().restore_password.view(), "typed");
  ui.press_key(ImGuiKey_Escape);
  EXPECT_FALSE(ui.app().support_open);

  // The send dialog clears its acknowledgement like its close control.
  ui.app().open_wallet.emplace(make_open_wallet("ESPLORA · DIRECT"));
  ui.app().send_open = true;
  ui.app().send_confirmed = true;
  ui.frame();
  ui.frame();
  ui.press_key(ImGuiKey_Escape);
  EXPECT_FALSE(ui.app().send_open);
  EXPECT_FALSE(ui.app().send_confirmed);

  ui.app().history_open = true;
  ui.frame();
  ui.frame();
  ui.press_key(ImGuiKey_Escape);
  EXPECT_FALSE(ui.app().history_open);
}

// The backup window ignores Escape until its box is ticked, and keeps any
// dialog behind it open too; once ticked, Escape does what its button does.
TEST(Keyboard, EscapeLeavesTheBackupWindowUntilAcknowledged) {
  UiHarness ui;
  ui.app().support_open = true;
  ui.frame();
  ui.frame();
  ui.app().open_wallet.emplace(
      make_open_wallet("ESPLORA · DIRECT", bitcoin::NetworkKind::Bitcoin, std::string(testing::TEST_PHRASE)));
  ui.app().backup_open = true;
  ui.frame();
  ui.frame();
  ui.press_key(ImGuiKey_Escape);
  EXPECT_TRUE(ui.app().backup_open);
  EXPECT_TRUE(ui.app().support_open);
  EXPECT_TRUE(ui.shows_secret(testing::TEST_PHRASE));

  ui.click("Я записал seed-фразу и понимаю, что без неё восстановление невозможно");
  ASSERT_TRUE(ui.app().backup_confirmed);
  ui.press_key(ImGuiKey_Escape);
  EXPECT_FALSE(ui.app().backup_open);
  EXPECT_FALSE(ui.app().backup_confirmed);
  EXPECT_FALSE(ui.app().open_wallet->new_phrase.has_value());
  EXPECT_TRUE(ui.app().support_open);
}

// Tab walks the header's buttons, the network buttons, both fields and both
// buttons of the start screen in reading order, then wraps; Shift+Tab walks
// back. Space and Enter press the focused button.
TEST(Keyboard, TabReachesButtonsAndFieldsInReadingOrder) {
  UiHarness ui;
  ui.press_key(ImGuiKey_Tab);  // EN
  ui.press_key(ImGuiKey_Tab);  // TOR
  ui.press_key(ImGuiKey_Tab);  // SUPPORT
  ui.press_key(ImGuiKey_Tab);  // BITCOIN MAINNET
  ui.press_key(ImGuiKey_Tab);  // SIGNET TEST
  EXPECT_EQ(ui.editing_field(), std::nullopt);
  ui.press_key(ImGuiKey_Space);
  EXPECT_EQ(ui.app().network, bitcoin::NetworkKind::Signet);

  ui.press_key(ImGuiKey_Tab);
  EXPECT_EQ(ui.editing_field(), "password");
  ui.type("first");
  ui.press_key(ImGuiKey_Tab);
  EXPECT_EQ(ui.editing_field(), "password_confirm");
  ui.type("second");
  ui.press_key(ImGuiKey_Tab);  // CREATE & SYNC
  ui.press_key(ImGuiKey_Tab);  // RESTORE FROM RECOVERY PHRASE
  EXPECT_EQ(ui.editing_field(), std::nullopt);
  ui.press_key(ImGuiKey_Enter);
  EXPECT_TRUE(ui.app().restore_open) << "Enter presses the focused button";
  ui.app().restore_open = false;
  ui.frame();

  // Back into a field that holds text: the caret lands at its end with
  // nothing selected, so one key adds a character instead of erasing all.
  ui.press_key_with_shift(ImGuiKey_Tab);  // CREATE & SYNC
  ui.press_key_with_shift(ImGuiKey_Tab);
  ASSERT_EQ(ui.editing_field(), "password_confirm");
  ui.type("!");
  EXPECT_EQ(ui.app().password_confirm.view(), "second!");
  ui.press_key_with_shift(ImGuiKey_Tab);
  ASSERT_EQ(ui.editing_field(), "password");
  ui.press_key(ImGuiKey_Backspace);
  EXPECT_EQ(ui.app().password.view(), "firs");
}

TEST(Keyboard, TabWrapsFromTheLastStopToTheFirst) {
  UiHarness ui;
  create_vault_file();
  ui.app().language = Language::English;
  ui.frame();
  // Open mode: EN… RU, TOR, SUPPORT, password, OPEN & SYNC.
  ui.press_key_with_shift(ImGuiKey_Tab);  // OPEN & SYNC, the last stop
  ui.press_key(ImGuiKey_Tab);             // wraps to the language button
  ui.press_key(ImGuiKey_Enter);
  EXPECT_EQ(ui.app().language, Language::Russian);
}

// In a dialog Tab stays inside it and reaches its check box: Space ticks it
// and the next Tab reaches the button it enables.
TEST(Keyboard, TabReachesTheCheckBoxAndButtonOfADialog) {
  UiHarness ui;
  ui.app().open_wallet.emplace(make_open_wallet("ESPLORA · DIRECT"));
  ui.app().send_open = true;
  ui.frame();
  ui.frame();
  const std::vector<const char*> fields{"send_recipient", "send_amount"};
  for (const char* field : fields) {
    ui.press_key(ImGuiKey_Tab);
    EXPECT_EQ(ui.editing_field(), field);
  }
  ui.press_key(ImGuiKey_Tab);  // MAX beside the amount, a button
  EXPECT_EQ(ui.editing_field(), std::nullopt);
  ui.press_key(ImGuiKey_Tab);
  EXPECT_EQ(ui.editing_field(), "send_fee_rate");
  EXPECT_EQ(ui.app().send_fee_rate, "5");
  ui.type("0");
  EXPECT_EQ(ui.app().send_fee_rate, "50") << "the fee rate was not selected on the way in";
  ui.press_key(ImGuiKey_Tab);
  EXPECT_EQ(ui.editing_field(), std::nullopt);
  ui.press_key(ImGuiKey_Space);
  EXPECT_TRUE(ui.app().send_confirmed);
  ui.press_key(ImGuiKey_Tab);  // SIGN & BROADCAST, enabled now
  ui.press_key(ImGuiKey_Tab);  // wraps inside the dialog
  EXPECT_EQ(ui.editing_field(), "send_recipient");
}

}  // namespace
}  // namespace app
