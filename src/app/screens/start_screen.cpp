// Start screen: shown in the main box while no wallet is open. Create mode
// (no vault yet) asks for the network and a new password twice and offers the
// restore dialog; open mode asks for the vault's password. The mode is decided
// anew every frame from whether the vault file exists.
#include "app/screens/start_screen.h"

#include <imgui.h>

#include "app/app_paths.h"
#include "app/jobs/wallet_job.h"
#include "app/ui/secret_field.h"
#include "app/ui/theme.h"
#include "app/ui/widgets.h"

namespace app {
namespace {

constexpr float FIELD_WIDTH = 360;
constexpr float FIELD_HEIGHT = 30;

ButtonStyle toggle_style(bool selected) { return {.fill = selected ? COLOR_ACCENT : COLOR_DARK_BUTTON}; }

}  // namespace

void draw_network_selector(WalletApp& app) {
  if (custom_button(texts::NETWORK_BITCOIN_MAINNET, {176, 30},
                    toggle_style(app.network == bitcoin::NetworkKind::Bitcoin))) {
    app.network = bitcoin::NetworkKind::Bitcoin;
  }
  same_row(6);
  // Read after the first button, so a click there shows here in the same frame.
  if (custom_button(texts::NETWORK_SIGNET_TEST, {138, 30},
                    toggle_style(app.network == bitcoin::NetworkKind::Signet))) {
    app.network = bitcoin::NetworkKind::Signet;
  }
}

void draw_start_screen(WalletApp& app) {
  const bool open_mode = vault_exists();
  const Language language = app.language;

  label(tr(language, open_mode ? texts::START_HEADING_OPEN : texts::START_HEADING_CREATE), 25, COLOR_WHITE);
  vspace(14);
  if (!open_mode) {
    label(tr(language, texts::START_NETWORK_CAPTION), 13, COLOR_MUTED);
    draw_network_selector(app);
    vspace(8);
  }
  label(tr(language, texts::START_PASSWORD), 14, COLOR_FIELD_LABEL);
  // Enter in either password field presses the main button.
  bool enter =
      secret_field("password", app.password, FIELD_WIDTH, FIELD_HEIGHT, ImGuiInputTextFlags_EnterReturnsTrue);
  if (!open_mode) {
    vspace(8);
    label(tr(language, texts::START_CONFIRM_PASSWORD), 14, COLOR_FIELD_LABEL);
    enter |= secret_field("password_confirm", app.password_confirm, FIELD_WIDTH, FIELD_HEIGHT,
                          ImGuiInputTextFlags_EnterReturnsTrue);
  }
  vspace(14);

  const Text& main_text = app.busy    ? texts::START_CONNECTING
                          : open_mode ? texts::START_OPEN_AND_SYNC
                                      : texts::START_CREATE_AND_SYNC;
  if (custom_button(tr(language, main_text), {380, 42},
                    {.fill = MAIN_BUTTON_FILL,
                     .outline = MAIN_BUTTON_OUTLINE,
                     .text_size = 16,
                     .enabled = !app.busy}) ||
      (enter && !app.busy)) {
    start_wallet_job(app);
  }
  if (app.busy && app.job_progress) {
    // Ends the job within a second; it then reports like a failed sync.
    same_row(8);
    const bool asked = app.job_progress->cancel_requested();
    if (custom_button(tr(language, texts::START_CANCEL), {110, 42}, {.text_size = 16, .enabled = !asked})) {
      app.job_progress->request_cancel();
    }
  }
  vspace(10);
  label(tr(language, app.network == bitcoin::NetworkKind::Bitcoin ? texts::START_NOTE_BITCOIN
                                                                  : texts::START_NOTE_SIGNET),
        12, COLOR_NOTE);
  if (!open_mode && plain_button(tr(language, texts::START_RESTORE_BUTTON))) app.restore_open = true;
}

}  // namespace app
