// Restore dialog: a typed recovery phrase and a new password become a new
// vault for the network chosen on the start screen, then the ordinary open and
// synchronise job starts with that password. The checks and the vault write
// (with its key derivation) run here, on the GUI thread.
#include "app/screens/restore_window.h"

#include <imgui.h>

#include "app/app_paths.h"
#include "app/jobs/wallet_job.h"
#include "app/ui/dialog.h"
#include "app/ui/fonts.h"
#include "app/ui/keyboard.h"
#include "app/ui/secret_field.h"
#include "app/ui/theme.h"
#include "app/ui/widgets.h"
#include "platform/utf8.h"
#include "wallet/lifecycle.h"
#include "wallet/vault.h"

namespace app {
namespace {

constexpr float CONTENT_WIDTH = 580;
constexpr int PHRASE_ROWS = 3;

// The checks in order; the first failure sets the status and changes nothing
// else.
void restore_wallet(WalletApp& app) {
  const Language language = app.language;
  if (vault_exists()) {
    app.status = tr(language, texts::STATUS_WALLET_EXISTS);
    return;
  }
  if (platform::count_code_points(app.restore_password.view()) < MIN_PASSWORD_CHARACTERS) {
    app.status = tr(language, texts::STATUS_PASSWORD_TOO_SHORT);
    return;
  }
  if (app.restore_password.view() != app.restore_confirm.view()) {
    app.status = tr(language, texts::STATUS_PASSWORDS_DIFFER);
    return;
  }
  auto phrase = wallet::validate_recovery_phrase(app.restore_phrase.view());
  if (!phrase) {
    set_status_with_detail(app, texts::STATUS_INVALID_PHRASE, texts::SEPARATOR_COLON, phrase.error().message);
    return;
  }
  auto created =
      wallet::create_vault(vault_path(), phrase->as_string_view(), app.restore_password.view(), app.network);
  if (!created) {
    set_status_with_detail(app, texts::STATUS_RESTORE_FAILED, texts::SEPARATOR_COLON,
                           created.error().message);
    return;
  }
  app.password.assign(app.restore_password.view());
  app.restore_phrase.clear();
  app.restore_password.clear();
  app.restore_confirm.clear();
  release_secret_edit_state();
  app.restore_open = false;
  // With the vault now present only the password length is checked; while
  // another job runs nothing starts and that job's result decides.
  start_wallet_job(app);
}

void draw_content(WalletApp& app) {
  const Language language = app.language;
  ImGui::Dummy(ImVec2(pt(CONTENT_WIDTH), 0));
  label(tr(language, texts::RESTORE_INSTRUCTION), DEFAULT_FONT_SIZE, THEME_LABEL_TEXT, CONTENT_WIDTH);
  secret_multiline_field("restore_phrase", app.restore_phrase, PHRASE_ROWS, CONTENT_WIDTH);
  vspace(8);
  label(tr(language, texts::RESTORE_NEW_PASSWORD), DEFAULT_FONT_SIZE, THEME_LABEL_TEXT);
  // Enter moves on to the confirmation; Enter there presses the button.
  if (secret_field("restore_password", app.restore_password, CONTENT_WIDTH, 0,
                   ImGuiInputTextFlags_EnterReturnsTrue)) {
    request_focus_next();
  }
  label(tr(language, texts::RESTORE_CONFIRM_PASSWORD), DEFAULT_FONT_SIZE, THEME_LABEL_TEXT);
  const bool enter = secret_field("restore_confirm", app.restore_confirm, CONTENT_WIDTH, 0,
                                  ImGuiInputTextFlags_EnterReturnsTrue);
  vspace(10);
  // Disabled while a wallet job runs: a create job may be writing the vault
  // this dialog would write.
  if (plain_button(tr(language, texts::RESTORE_BUTTON), !app.busy) || (enter && !app.busy))
    restore_wallet(app);
}

}  // namespace

void draw_restore_window(WalletApp& app, bool* open) {
  begin_dialog(app.language, texts::RESTORE_TITLE, RESTORE_WINDOW_ID, open);
  draw_content(app);
  ImGui::End();
}

}  // namespace app
