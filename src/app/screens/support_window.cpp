// Support dialog: the donation address as a QR code with copy and change
// buttons, or, when none is saved, a field to enter one and save it to the
// donation address file beside the vault.
#include "app/screens/support_window.h"

#include <imgui.h>

#include <string>

#include "app/app_paths.h"
#include "app/donation_file.h"
#include "app/ui/dialog.h"
#include "app/ui/fonts.h"
#include "app/ui/qr_code.h"
#include "app/ui/theme.h"
#include "app/ui/widgets.h"
#include "platform/white_space.h"

namespace app {
namespace {

constexpr float CONTENT_WIDTH = 390;
constexpr float QR_SIDE = 220;

void draw_display_mode(WalletApp& app) {
  label(tr(app.language, texts::SUPPORT_HEADING), 17, COLOR_WHITE);
  vspace(10);
  draw_qr_code(app.donation_address, QR_SIDE);
  vspace(10);
  read_only_field("donation_address", app.donation_address, 360, 28);
  if (plain_button(tr(app.language, texts::SUPPORT_COPY))) {
    ImGui::SetClipboardText(app.donation_address.c_str());
  }
  ImGui::SameLine();
  if (plain_button(tr(app.language, texts::SUPPORT_CHANGE_ADDRESS))) {
    // In memory only: the file keeps the old address until a new one is saved.
    app.donation_address.clear();
  }
}

void save_donation_address(WalletApp& app) {
  const std::string address(platform::trim_white_space(app.donation_input));
  if (address.empty()) {
    app.status = tr(app.language, texts::STATUS_ADDRESS_EMPTY);
    return;
  }
  if (!write_donation_address(donation_address_path(), address)) {
    app.status = tr(app.language, texts::STATUS_ADDRESS_NOT_SAVED);
    return;
  }
  app.donation_address = address;
  app.status = tr(app.language, texts::STATUS_ADDRESS_SAVED);
}

void draw_entry_mode(WalletApp& app) {
  label(tr(app.language, texts::SUPPORT_INSTRUCTION), DEFAULT_FONT_SIZE, THEME_LABEL_TEXT, CONTENT_WIDTH);
  vspace(8);
  text_field("donation_input", &app.donation_input, CONTENT_WIDTH);
  if (plain_button(tr(app.language, texts::SUPPORT_SAVE_ADDRESS))) save_donation_address(app);
}

}  // namespace

void draw_support_window(WalletApp& app, bool* open) {
  begin_dialog(app.language, texts::SUPPORT_TITLE, SUPPORT_WINDOW_ID, open);
  // Holds the content at its minimum width whatever the texts measure.
  ImGui::Dummy(ImVec2(pt(CONTENT_WIDTH), 0));
  if (platform::trim_white_space(app.donation_address).empty()) {
    draw_entry_mode(app);
  } else {
    draw_display_mode(app);
  }
  ImGui::End();
}

}  // namespace app
