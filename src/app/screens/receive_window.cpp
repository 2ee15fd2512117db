// Receive window; see receive_window.h.
#include "app/screens/receive_window.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/ui/dialog.h"
#include "app/ui/fonts.h"
#include "app/ui/qr_code.h"
#include "app/ui/status_detail.h"
#include "app/ui/widgets.h"
#include "platform/white_space.h"
#include "wallet/amounts.h"
#include "wallet/payment_link.h"

namespace app {
namespace {

constexpr float CONTENT_WIDTH = 390;
constexpr float ADDRESS_FIELD_WIDTH = 360;
constexpr float AMOUNT_FIELD_WIDTH = 180;
constexpr float LINK_TEXT_SIZE = 11;
constexpr float ERROR_TEXT_SIZE = 13;
// The code is as large as the window leaves room for: the window's height
// less what the title, the texts, the fields and the buttons take.
constexpr float QR_MIN_SIDE = 150;
constexpr float QR_MAX_SIDE = 240;
constexpr float WINDOW_HEIGHT_AROUND_QR = 255;

// The next item centred in the content width, for one `width` points wide.
void centre_next(float width) {
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, pt(CONTENT_WIDTH - width) / 2));
}

// Where the code would be: an empty square, so the window keeps its layout
// while the amount cannot be read.
void draw_no_code(float side) {
  const float side_px = std::floor(pt(side));
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImGui::Dummy({side_px, side_px});
  ImGui::GetWindowDrawList()->AddRect(origin, {origin.x + side_px, origin.y + side_px}, BUTTON_OUTLINE, 0, 0,
                                      pt(1));
}

}  // namespace

talvo::Result<std::optional<std::uint64_t>> requested_amount(std::string_view text) {
  if (platform::trim_white_space(text).empty()) return std::optional<std::uint64_t>();
  auto sats = wallet::parse_btc_amount(text);
  if (!sats) return std::unexpected(sats.error());
  return std::optional<std::uint64_t>(*sats);
}

float receive_qr_side(float window_height) {
  return std::clamp(window_height - WINDOW_HEIGHT_AROUND_QR, QR_MIN_SIDE, QR_MAX_SIDE);
}

void draw_receive_window(WalletApp& app, bool* open) {
  if (!app.open_wallet) {
    *open = false;
    return;
  }
  const Language language = app.language;
  const std::string& address = app.open_wallet->receive_address;
  begin_dialog(language, texts::RECEIVE_TITLE, RECEIVE_WINDOW_ID, open);
  // Holds the content at its width whatever the texts measure.
  ImGui::Dummy(ImVec2(pt(CONTENT_WIDTH), 0));

  const float side = receive_qr_side(ImGui::GetMainViewport()->Size.y / pt(1));
  const auto amount = requested_amount(app.receive_amount);
  std::string link;
  centre_next(side);
  if (amount) {
    link = wallet::make_payment_link(address, *amount);
    draw_sharp_qr_code(link, side, "receive_qr");
    vspace(6);
    label(link, LINK_TEXT_SIZE, COLOR_MUTED, CONTENT_WIDTH);
  } else {
    draw_no_code(side);
    vspace(6);
    label(std::string(tr(language, texts::STATUS_AMOUNT_ERROR)) + texts::SEPARATOR_COLON +
              status_detail(amount.error().message),
          ERROR_TEXT_SIZE, COLOR_STATUS, CONTENT_WIDTH);
  }

  vspace(10);
  read_only_field("receive_window_address", address, ADDRESS_FIELD_WIDTH, 28);
  if (plain_button(tr(language, texts::RECEIVE_COPY))) {
    ImGui::SetClipboardText(address.c_str());
    app.status = tr(language, texts::STATUS_ADDRESS_COPIED);
  }
  if (amount && amount->has_value()) {
    ImGui::SameLine();
    if (plain_button(tr(language, texts::RECEIVE_COPY_LINK))) {
      ImGui::SetClipboardText(link.c_str());
      app.status = tr(language, texts::STATUS_PAYMENT_LINK_COPIED);
    }
  }

  vspace(10);
  label(tr(language, texts::RECEIVE_AMOUNT), DEFAULT_FONT_SIZE, THEME_LABEL_TEXT);
  text_field("receive_amount", &app.receive_amount, AMOUNT_FIELD_WIDTH);
  ImGui::End();
}

}  // namespace app
