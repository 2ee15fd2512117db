// The restore dialog driven through the headless harness: the checks in their
// order, and a successful restore that writes the vault.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/app_paths.h"
#include "app_test_support.h"
#include "ui_harness.h"
#include "wallet/vault.h"

namespace app {
namespace {

using testing::UiHarness;

// BIP39 test vector (all-zero entropy), typed over two lines with extra spaces.
constexpr const char* TYPED_PHRASE =
    "  abandon abandon abandon abandon abandon abandon\n abandon abandon abandon abandon   abandon about ";

// Opens the dialog by setting its flag, not through a button, and draws it so that its widgets can
// be found.
struct RestoreUi : UiHarness {
  RestoreUi() {
    app().restore_open = true;
    frame();
    frame();
  }
  // Writes straight into the secret buffers instead of typing; the frame then draws the dialog
  // with the new contents.
  void fill(const char* phrase, const char* password, const char* confirm) {
    app().restore_phrase.assign(phrase);
    app().restore_password.assign(password);
    app().restore_confirm.assign(confirm);
    frame();
  }
  // Looks for the Russian label, so it works only while the app's language is Russian; a test that
  // switches the language must click the translated label itself.
  void press_restore() { click("ВОССТАНОВИТЬ И СИНХРОНИЗИРОВАТЬ"); }
};

TEST(RestoreWindow, ShowsItsFields) {
  RestoreUi ui;
  for (const char* label : {"Восстановить TALVO WALLET", "restore_phrase", "Новый пароль", "restore_password",
                            "Повторите пароль", "restore_confirm", "ВОССТАНОВИТЬ И СИНХРОНИЗИРОВАТЬ"}) {
    EXPECT_TRUE(ui.shows(label)) << label;
  }
}

// Each row also breaks a later check, where there is one, so the status shows which check ran
// first: "seven77" has 7 characters, and its confirmation and phrase are wrong too.
TEST(RestoreWindow, ChecksRunInOrderAndChangeNothingOnFailure) {
  struct Case {
    const char* name;
    const char* phrase;
    const char* password;
    const char* confirm;
    const char* status;
  };
  const Case cases[] = {
      {"short password before anything else", "not a phrase", "seven77", "different",
       "Пароль должен быть не короче 8 символов"},
      {"confirmation differs", "not a phrase", "password1", "password2", "Пароли не совпадают"},
      {"eight cyrillic letters pass the length check", "abandon", "парольпа", "парольпб",
       "Пароли не совпадают"},
      {"wrong word count", "abandon abandon", "password1", "password1", "Некорректная seed-фраза: "},
  };
  for (const Case& c : cases) {
    RestoreUi ui;
    ui.fill(c.phrase, c.password, c.confirm);
    ui.press_restore();
    // rfind with position 0 tests for a prefix, because the phrase error goes on with a detail
    // after the colon.
    EXPECT_EQ(ui.app().status.rfind(c.status, 0), 0u) << c.name << ": " << ui.app().status;
    EXPECT_TRUE(ui.app().restore_open) << c.name;
    EXPECT_EQ(ui.app().restore_password.view(), c.password) << c.name;
    EXPECT_EQ(ui.app().restore_phrase.view(), c.phrase) << c.name;
    EXPECT_FALSE(vault_exists()) << c.name;
  }
}

TEST(RestoreWindow, ExistingVaultCancels) {
  RestoreUi ui;
  // The folder must exist first, as ofstream does not create it. The content "x" is no valid
  // vault: the file's presence alone has to stop the restore.
  std::filesystem::create_directories(vault_path().parent_path());
  std::ofstream(vault_path()) << "x";
  // All fields are valid, so the existing file is the only reason left to cancel.
  ui.fill(TYPED_PHRASE, "password1", "password1");
  ui.app().language = Language::English;
  ui.frame();
  ui.click("RESTORE & SYNC");
  EXPECT_EQ(ui.app().status, "A wallet already exists; restore cancelled");
}

// The services fail on purpose: the vault must be on disk and the password handed over even though
// the open job that follows cannot reach a network.
TEST(RestoreWindow, SuccessWritesVaultForChosenNetworkAndHandsOverPassword) {
  RestoreUi ui;
  auto calls = std::make_shared<testing::ServiceCalls>();
  ui.app().services = testing::failing_services(calls, "no network in this test");
  ui.app().network = bitcoin::NetworkKind::Signet;
  ui.fill(TYPED_PHRASE, "password1", "password1");
  ui.press_restore();
  ASSERT_TRUE(vault_exists()) << ui.app().status;
  EXPECT_FALSE(ui.app().restore_open);
  EXPECT_EQ(ui.app().password.view(), "password1");
  EXPECT_TRUE(ui.app().restore_phrase.empty());
  EXPECT_TRUE(ui.app().restore_password.empty());
  EXPECT_TRUE(ui.app().restore_confirm.empty());
  // Has to be checked before the wait below, which lasts until the job is over.
  EXPECT_TRUE(ui.app().busy) << "the open job did not start";
  ASSERT_NO_FATAL_FAILURE(testing::wait_until_idle(ui));
  // Opening the file with the typed password proves more than its existence: it can be unlocked
  // and carries the chosen network.
  auto opened = wallet::open_vault(vault_path(), "password1");
  ASSERT_TRUE(opened) << opened.error().message;
  EXPECT_EQ(opened->network, bitcoin::NetworkKind::Signet);
}

// While a wallet job runs (a create job may be writing the vault) the button
// is disabled and pressing it writes nothing.
TEST(RestoreWindow, ButtonIsDisabledWhileAJobRuns) {
  RestoreUi ui;
  ui.app().busy = true;
  ui.app().status = "running";
  // The form is filled in correctly, so only the running job can keep the vault from being
  // written.
  ui.fill(TYPED_PHRASE, "password1", "password1");
  auto button = ui.find("ВОССТАНОВИТЬ И СИНХРОНИЗИРОВАТЬ");
  ASSERT_TRUE(button);
  EXPECT_FALSE(button->enabled);
  ui.press_restore();
  EXPECT_FALSE(vault_exists());
  EXPECT_EQ(ui.app().status, "running");
  EXPECT_TRUE(ui.app().restore_open);
  EXPECT_EQ(ui.app().restore_password.view(), "password1");
  ui.app().busy = false;
  // The enabled state is recorded when the button is drawn, so clearing `busy` shows only after
  // another frame.
  ui.frame();
  EXPECT_TRUE(ui.find("ВОССТАНОВИТЬ И СИНХРОНИЗИРОВАТЬ")->enabled);
}

TEST(RestoreWindow, CloseControlKeepsTypedTexts) {
  RestoreUi ui;
  ui.fill("abandon", "password1", "password1");
  // Clears the flag directly instead of clicking a control; the frame after it must leave the
  // typed phrase in its buffer.
  ui.app().restore_open = false;
  ui.frame();
  EXPECT_FALSE(ui.shows("Восстановить TALVO WALLET"));
  EXPECT_EQ(ui.app().restore_phrase.view(), "abandon");
}

}  // namespace
}  // namespace app
