// Wallet screen: balance and transaction counters, the receive address with
// its four buttons, and the detail lines of the last synchronisation.
#include "app/screens/wallet_screen.h"

#include <imgui.h>

#include <cstdint>
#include <string>

#include "app/automation/widget_registry.h"
#include "app/screens/phrase_window.h"
#include "app/ui/fonts.h"
#include "app/ui/layout.h"
#include "app/ui/widgets.h"

namespace app {
namespace {

// A caption over a large white figure.
void counter(const char* caption, const std::string& figure, float figure_size) {
  ImGui::BeginGroup();
  label(caption, 13, COLOR_CAPTION);
  label(figure, figure_size, COLOR_WHITE);
  ImGui::EndGroup();
}

// Makes the counter drawn last a button that opens the history window: a
// hand cursor, a faint outline and a hint while hovered. It adds no item of
// its own to the row, so the counters stay where they are.
void history_opener(WalletApp& app) {
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  const ImVec2 after = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(min);
  const bool clicked = ImGui::InvisibleButton("##transactions_counter", {max.x - min.x, max.y - min.y});
  ImGui::SetCursorScreenPos(after);
  register_widget(WidgetKind::Button, "transactions_counter", {min.x, min.y, max.x - min.x, max.y - min.y});
  if (ImGui::IsItemHovered()) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    const float margin = pt(4);
    ImGui::GetWindowDrawList()->AddRect({min.x - margin, min.y - margin}, {max.x + margin, max.y + margin},
                                        BUTTON_OUTLINE, pt(6), 0, pt(1));
    ImGui::SetTooltip("%s", tr(app.language, texts::HISTORY_OPEN_HINT));
  }
  if (clicked) app.history_open = true;
}

// Offline nothing is known of the wallet's coins: a dash, not a zero that
// reads as lost money.
constexpr const char* UNKNOWN_FIGURE = "—";

std::string figure(const OpenWallet& open, std::uint64_t value) {
  return open.sync_error ? UNKNOWN_FIGURE : std::to_string(value);
}

const char* network_text(bitcoin::NetworkKind network) {
  return network == bitcoin::NetworkKind::Bitcoin ? texts::NETWORK_BITCOIN_MAINNET
                                                  : texts::NETWORK_BITCOIN_SIGNET;
}

}  // namespace

void draw_wallet_screen(WalletApp& app) {
  const OpenWallet& open = *app.open_wallet;
  const Language language = app.language;
  const wallet::SyncSummary& sync = open.sync;

  counter(tr(language, texts::WALLET_BALANCE),
          open.sync_error ? UNKNOWN_FIGURE : std::to_string(sync.total) + " sat", 32);
  same_row(40);
  counter(tr(language, texts::WALLET_TRANSACTIONS), std::to_string(sync.tx_count), 28);
  history_opener(app);
  same_row(40);
  draw_show_phrase_button(app);

  vspace(16);
  label(tr(language, texts::WALLET_RECEIVE_ADDRESS), 13, COLOR_MUTED);
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const Rect main =
      map_design_rect(MAIN_BOX, {viewport->Pos.x, viewport->Pos.y, viewport->Size.x, viewport->Size.y});
  read_only_field("receive_address", open.receive_address, (main.width - pt(35)) / pt(1), 28);

  vspace(8);
  // While a payment is under way the wallet is with its worker: closing it is
  // refused until the outcome has been applied.
  const bool sending = app.send_job.has_value();
  if (styled_button(tr(language, texts::WALLET_COPY_ADDRESS), ButtonVariant::Normal)) {
    ImGui::SetClipboardText(open.receive_address.c_str());
    app.status = tr(language, texts::STATUS_ADDRESS_COPIED);
  }
  same_row(8);
  if (styled_button(tr(language, texts::WALLET_RECEIVE), ButtonVariant::Accent)) {
    app.support_open = false;
    app.status = tr(language, texts::STATUS_RECEIVE_SHOWN);
    // The address as a QR code too; a new request starts without an amount.
    app.receive_open = true;
    app.receive_amount.clear();
  }
  same_row(8);
  if (styled_button(tr(language, texts::WALLET_SEND), ButtonVariant::Accent, !open.sync_error.has_value())) {
    app.send_open = true;
    withdraw_review(app.send_confirmed, app.send_dialog.reviewed);
  }
  same_row(8);
  if (styled_button(tr(language, texts::WALLET_SYNC), ButtonVariant::Normal, !sending)) {
    // Ends the wallet and, on the Tor route, its Tor process.
    app.open_wallet.reset();
    app.status = tr(language, texts::STATUS_SYNC_AGAIN);
    return;
  }

  vspace(16);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, pt(6)});
  ImGui::Separator();
  ImGui::PopStyleVar();
  vspace(8);
  label(std::string(network_text(open.wallet.network)) + texts::SEPARATOR_DOT + texts::BACKEND +
            texts::SEPARATOR_COLON + open.backend_label,
        13, COLOR_MUTED);
  label(std::string(tr(language, texts::WALLET_CONFIRMED)) + texts::SEPARATOR_COLON +
            figure(open, sync.confirmed),
        13, COLOR_MUTED);
  label(std::string(tr(language, texts::WALLET_PENDING)) + texts::SEPARATOR_COLON +
            figure(open, sync.trusted_pending + sync.untrusted_pending),
        13, COLOR_MUTED);
  label(std::string(texts::CHANGE_ADDRESS) + texts::SEPARATOR_COLON + open.change_address, 11, COLOR_DIM);
}

}  // namespace app
