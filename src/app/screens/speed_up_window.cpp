// Speed-up dialog: which payment, its current fee, the new fee rate with the
// lowest one allowed, the replacement's fee and the difference, the review
// tick and SIGN & REPLACE. Parsing happens here on the GUI thread; building,
// signing and broadcasting run on the payment worker like a payment's.
#include "app/screens/speed_up_window.h"

#include <imgui.h>

#include <optional>
#include <string>

#include "app/screens/history_table.h"
#include "app/screens/speed_up_preview.h"
#include "app/ui/dialog.h"
#include "app/ui/fonts.h"
#include "app/ui/widgets.h"
#include "bitcoin/transaction.h"
#include "wallet/amounts.h"

namespace app {
namespace {

constexpr float CONTENT_WIDTH = 440;
constexpr float PREVIEW_TEXT_SIZE = 13;

// Parses the rate and moves the wallet into the payment worker with the
// payment to replace. A rate that does not parse is one status text, and
// the review must be given again.
void submit_replacement(WalletApp& app) {
  SpeedUpState& state = app.speed_up;
  if (!review_covers(state.confirmed, state.reviewed_fee_rate, state.fee_rate) || app.send_job) return;
  const std::optional<std::uint64_t> fee_rate = wallet::parse_fee_rate(state.fee_rate);
  if (!fee_rate) {
    app.status = tr(app.language, texts::STATUS_FEE_RATE_INVALID);
    withdraw_review(state.confirmed, state.reviewed_fee_rate);
    return;
  }
  if (!app.open_wallet) return;
  OpenWallet& open = *app.open_wallet;
  SendRequest request{
      .wallet = std::move(open.wallet),
      .recipient = {},
      .amount_sats = 0,
      .fee_rate_sat_per_vb = *fee_rate,
      .kind = open.sync.kind,
      .endpoint = open.sync.endpoint,
      .via_tor = app.use_tor,
      .socks_address = open.tor ? std::optional<std::string>(open.tor->socks_addr()) : std::nullopt,
      .random = {},
      .replaces = state.original.txid,
  };
  // The network stays readable on the screen while the wallet is away.
  open.wallet.network = request.wallet.network;
  app.send_job.emplace(start_send(std::move(request), app.services));
}

void draw_content(WalletApp& app) {
  const Language language = app.language;
  SpeedUpState& state = app.speed_up;
  const bool sending = app.send_job.has_value();
  ImGui::Dummy({pt(CONTENT_WIDTH), 0});
  label(std::string(tr(language, texts::SPEED_UP_PAYMENT)) + texts::SEPARATOR_COLON +
            short_txid(bitcoin::txid_to_hex(state.original.txid)),
        DEFAULT_FONT_SIZE, THEME_LABEL_TEXT);
  vspace(4);
  label(std::string(tr(language, texts::SPEED_UP_CURRENT_FEE)) + texts::SEPARATOR_COLON +
            std::to_string(state.original.fee) + " sat",
        DEFAULT_FONT_SIZE, THEME_LABEL_TEXT);
  vspace(8);
  label(std::string(tr(language, texts::SPEED_UP_FEE_RATE)) + " (" + tr(language, texts::SPEED_UP_AT_LEAST) +
            " " + std::to_string(state.original.min_fee_rate) + ")",
        DEFAULT_FONT_SIZE, THEME_LABEL_TEXT);
  text_field("speed_up_fee_rate", &state.fee_rate, CONTENT_WIDTH);
  // While the worker holds the wallet, the line stays as it was.
  if (app.open_wallet && !sending) refresh_speed_up_preview(state, *app.open_wallet);
  vspace(6);
  label(speed_up_preview_line(state, language), PREVIEW_TEXT_SIZE, COLOR_MUTED, CONTENT_WIDTH);
  vspace(10);
  keep_review_current(state.confirmed, state.reviewed_fee_rate, state.fee_rate);
  check_box(tr(language, texts::SPEED_UP_CONFIRM), &state.confirmed);
  vspace(8);
  if (plain_button(tr(language, texts::SPEED_UP_BUTTON), state.confirmed && !sending))
    submit_replacement(app);
  if (sending) {
    same_row(12);
    label(tr(language, texts::SEND_SENDING), DEFAULT_FONT_SIZE, COLOR_STATUS);
  }
}

}  // namespace

void open_speed_up_window(WalletApp& app, const bitcoin::Hash256& txid) {
  if (!app.open_wallet || app.send_job) return;
  const OpenWallet& open = *app.open_wallet;
  auto payment = wallet::replaceable_payment(open.wallet.chain, txid);
  if (!payment) {
    set_status_with_detail(app, texts::STATUS_TRANSACTION_ERROR, texts::SEPARATOR_COLON,
                           payment.error().message);
    return;
  }
  app.speed_up = SpeedUpState{.open = true,
                              .original = *payment,
                              .fee_rate = std::to_string(initial_speed_up_rate(*payment, open)),
                              .confirmed = false,
                              .reviewed_fee_rate = std::nullopt,
                              .preview = {}};
}

void draw_speed_up_window(WalletApp& app, bool* open) {
  if (!app.open_wallet) {
    close_speed_up_window(app);
    return;
  }
  begin_dialog(app.language, texts::SPEED_UP_TITLE, SPEED_UP_WINDOW_ID, open);
  draw_content(app);
  ImGui::End();
  if (!*open) close_speed_up_window(app);
}

void close_speed_up_window(WalletApp& app) {
  app.speed_up.open = false;
  withdraw_review(app.speed_up.confirmed, app.speed_up.reviewed_fee_rate);
}

}  // namespace app
