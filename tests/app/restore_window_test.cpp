// The restore dialog driven through the headless harness: the checks in their
// order, and a successful restore that writes the vault.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/app_paths.h"
#include "ui_harness.h"
#include "wallet/vault.h"

namespace app {
namespace {

using testing::UiHarness;

// BIP39 test vector (all-zero entropy), typed over two lines with extra spaces.
constexpr const char* TYPED_PHRASE =
    "  abandon abandon abandon abandon abandon abandon\n abandon abandon abandon abandon   abandon about ";

struct RestoreUi : UiHarness {
  RestoreUi() {
    app().restore_open = true;
    frame();
    frame();
  }
  void fill(const char* phrase, const char* password, const char* confirm) {
    app().restore_phrase.assign(phrase);
    app().restore_password.assign(password);
    app().restore_confirm.assign(confirm);
    frame();
  }
  void press_restore() { click("ВОССТАНОВИТЬ И СИНХРОНИЗИРОВАТЬ"); }
};

TEST(RestoreWindow, ShowsItsFields) {
  RestoreUi ui;
  for (const char* label : {"Восстановить TALVO WALLET", "restore_phrase", "Новый пароль", "restore_password",
                            "Повторите пароль", "restore_confirm", "ВОССТАНОВИТЬ И СИНХРОНИЗИРОВАТЬ"}) {
    EXPECT_TRUE(ui.shows(label)) << label;
  }
}

TEST(RestoreWindow, ChecksRunInOrderAndChangeNothingOnFailure) {
  struct Case {
    const char* name;
    const char* phrase;
    const char* password;
    const char* confirm;
    const char* status;
  };
  const Case cases[] = {
      {"short password before anything else", "not a phrase", "seven77", "different", "Пароль должен быть не короче 8 символов"},
      {"confirmation differs", "not a phrase", "password1", "password2", "Пароли не совпадают"},
      {"eight cyrillic letters pass the length check", "abandon", "парольпа", "парольпб", "Пароли не совпадают"},
      {"wrong word count", "abandon abandon", "password1", "password1",
       "Некорректная seed-фраза: "},
  };
  for (const Case& c : cases) {
    RestoreUi ui;
    ui.fill(c.phrase, c.password, c.confirm);
    ui.press_restore();
    EXPECT_EQ(ui.app().status.rfind(c.status, 0), 0u) << c.name << ": " << ui.app().status;
    EXPECT_TRUE(ui.app().restore_open) << c.name;
    EXPECT_EQ(ui.app().restore_password.view(), c.password) << c.name;
    EXPECT_EQ(ui.app().restore_phrase.view(), c.phrase) << c.name;
    EXPECT_FALSE(vault_exists()) << c.name;
  }
}

TEST(RestoreWindow, ExistingVaultCancels) {
  RestoreUi ui;
  std::filesystem::create_directories(vault_path().parent_path());
  std::ofstream(vault_path()) << "x";
  ui.fill(TYPED_PHRASE, "password1", "password1");
  ui.app().language = Language::English;
  ui.frame();
  ui.click("RESTORE & SYNC");
  EXPECT_EQ(ui.app().status, "A wallet already exists; restore cancelled");
}

// With a job already running the vault is written but no second job starts.
TEST(RestoreWindow, SuccessWritesVaultForChosenNetworkAndHandsOverPassword) {
  RestoreUi ui;
  ui.app().busy = true;
  ui.app().status = "running";
  ui.app().network = bitcoin::NetworkKind::Signet;
  ui.fill(TYPED_PHRASE, "password1", "password1");
  ui.press_restore();
  ASSERT_TRUE(vault_exists()) << ui.app().status;
  EXPECT_EQ(ui.app().status, "running");
  EXPECT_FALSE(ui.app().restore_open);
  EXPECT_EQ(ui.app().password.view(), "password1");
  EXPECT_TRUE(ui.app().restore_phrase.empty());
  EXPECT_TRUE(ui.app().restore_password.empty());
  EXPECT_TRUE(ui.app().restore_confirm.empty());
  auto opened = wallet::open_vault(vault_path(), "password1");
  ASSERT_TRUE(opened) << opened.error().message;
  EXPECT_EQ(opened->network, bitcoin::NetworkKind::Signet);
}

TEST(RestoreWindow, CloseControlKeepsTypedTexts) {
  RestoreUi ui;
  ui.fill("abandon", "password1", "password1");
  ui.app().restore_open = false;
  ui.frame();
  EXPECT_FALSE(ui.shows("Восстановить TALVO WALLET"));
  EXPECT_EQ(ui.app().restore_phrase.view(), "abandon");
}

}  // namespace
}  // namespace app
