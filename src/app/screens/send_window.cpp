// Send dialog: recipient, amount and fee rate, an acknowledgement, and the
// button that parses the inputs and hands the payment to a worker. The
// outcome is applied once it arrives (jobs/send_payment_poll.h).
#include "app/screens/send_window.h"

#include <imgui.h>

#include <optional>
#include <string>

#include "app/screens/fee_guard_lines.h"
#include "app/screens/history_table.h"
#include "app/ui/dialog.h"
#include "app/ui/fonts.h"
#include "app/ui/widgets.h"
#include "wallet/amounts.h"
#include "wallet/payment_link.h"
#include "wallet/send_max.h"

namespace app {
namespace {

constexpr float SEND_CONTENT_WIDTH = 470;
constexpr float MAX_BUTTON_GAP = 8;
constexpr float HINT_TEXT_SIZE = 12;
constexpr float HINT_BUTTON_HEIGHT = 22;
constexpr float HINT_BUTTON_GAP = 6;
constexpr float PREVIEW_TEXT_SIZE = 13;

// The server's estimates as small buttons under the fee rate, "~10 min ·
// 12 sat/vB", "~30 min · 8", "~1 h · 5" (the unit after the first shown);
// one pressed puts its rate in the field. Nothing when there are none.
void draw_fee_hints(WalletApp& app, bool enabled) {
  if (!app.open_wallet || app.open_wallet->sync.fee_estimates.empty()) return;
  const network::FeeEstimates& estimates = app.open_wallet->sync.fee_estimates;
  vspace(4);
  bool first = true;
  for (std::size_t i = 0; i < HINT_TIMES.size(); ++i) {
    if (!estimates.sat_per_vb[i]) continue;
    const std::string rate = std::to_string(*estimates.sat_per_vb[i]);
    const std::string text =
        std::string(tr(app.language, HINT_TIMES[i])) + texts::SEPARATOR_DOT + rate + (first ? " sat/vB" : "");
    if (!first) same_row(HINT_BUTTON_GAP);
    first = false;
    if (custom_button(text.c_str(), {0, HINT_BUTTON_HEIGHT},
                      {.text_size = HINT_TEXT_SIZE, .enabled = enabled}))
      app.send_fee_rate = rate;
  }
}

// The fee and total of the payment as typed; an empty line of the same
// height while the fields do not make a payment, so nothing below moves.
void draw_fee_preview(WalletApp& app) {
  if (app.open_wallet && !app.send_job)
    refresh_send_preview(app.send_preview, app.send_recipient, app.send_amount, app.send_fee_rate,
                         *app.open_wallet);
  const std::string line =
      app.open_wallet ? send_preview_line(app.send_preview, app.language) : std::string();
  vspace(6);
  if (line.empty()) {
    ScopedFont font(PREVIEW_TEXT_SIZE);
    ImGui::Dummy({1, ImGui::GetTextLineHeight()});
    return;
  }
  label(line, PREVIEW_TEXT_SIZE, COLOR_MUTED);
}

// Warnings about the fee rate under the preview, in the status colour, each
// wrapped to the dialog's width; nothing while there is nothing to say.
void draw_fee_guard(WalletApp& app) {
  if (!app.open_wallet) return;
  const bool preview_current = app.send_preview.computed && app.send_preview.fee_rate == app.send_fee_rate;
  const FeeGuardInput input{
      .fee_rate_sat_per_vb = wallet::parse_fee_rate(app.send_fee_rate),
      .fee_sats = preview_current ? app.send_preview.fee : std::nullopt,
      .amount_sats = preview_current ? app.send_preview.amount_sats : 0,
      .hints = app.open_wallet->sync.fee_estimates,
  };
  for (const std::string& line : fee_guard_lines(input, app.language)) {
    vspace(2);
    label(line, PREVIEW_TEXT_SIZE, COLOR_STATUS, SEND_CONTENT_WIDTH);
  }
}

// A payment link typed or pasted into the recipient field fills the
// recipient and, when it names one, the amount, once the field is left (the
// field shows its own copy while it is edited). A link that cannot be used
// is reported once and stays as typed, filling nothing.
void take_payment_link(WalletApp& app, bool editing) {
  if (editing || !wallet::is_payment_link(app.send_recipient)) return;
  if (app.send_dialog.refused_link == app.send_recipient) return;
  auto link = wallet::parse_payment_link(app.send_recipient);
  if (!link) {
    app.send_dialog.refused_link = app.send_recipient;
    set_status_with_detail(app, texts::STATUS_PAYMENT_LINK_ERROR, texts::SEPARATOR_COLON,
                           link.error().message);
    return;
  }
  app.send_recipient = link->address;
  if (link->amount) app.send_amount = wallet::format_btc_amount(*link->amount);
}

ReviewedInputs current_inputs(const WalletApp& app) {
  return {app.send_recipient, app.send_amount, app.send_fee_rate};
}

// Puts the most the open wallet can pay the typed recipient at `fee_rate`,
// spending every coin with no change, in the amount field, and remembers it
// as MAX's fill; or says why nothing can be paid.
talvo::Result<void> put_max_amount(WalletApp& app, std::uint64_t fee_rate) {
  auto amount = wallet::max_payable_amount(app.open_wallet->wallet.chain, app.send_recipient, fee_rate);
  if (!amount) return std::unexpected(amount.error());
  app.send_amount = wallet::format_btc_amount(*amount);
  app.send_dialog.max_fill = MaxAmountFill{app.send_amount, app.send_fee_rate, app.send_recipient};
  return {};
}

// After MAX the amount follows the fee rate and the recipient, until the
// user edits the amount.
void follow_max_amount(WalletApp& app) {
  std::optional<MaxAmountFill>& fill = app.send_dialog.max_fill;
  if (!fill) return;
  if (app.send_amount != fill->amount) {
    fill.reset();
    return;
  }
  if (app.send_fee_rate == fill->fee_rate && app.send_recipient == fill->recipient) return;
  fill->fee_rate = app.send_fee_rate;
  fill->recipient = app.send_recipient;
  const std::optional<std::uint64_t> fee_rate = wallet::parse_fee_rate(app.send_fee_rate);
  if (!fee_rate || !app.open_wallet || app.send_job) return;
  // A rate the wallet cannot pay at leaves the amount alone: the preview line
  // under the fields says why.
  (void)put_max_amount(app, *fee_rate);
}

// Parses the inputs on the GUI thread and, with a wallet open, moves its
// wallet into a payment worker. Each refusal is one status text, and the
// acknowledgement must be given again.
void submit_payment(WalletApp& app) {
  const Language language = app.language;
  // Only what was reviewed is paid (the button is live only then).
  if (!review_covers(app.send_confirmed, app.send_dialog.reviewed, current_inputs(app))) return;
  auto amount = wallet::parse_btc_amount(app.send_amount);
  if (!amount) {
    set_status_with_detail(app, texts::STATUS_AMOUNT_ERROR, texts::SEPARATOR_COLON, amount.error().message);
    withdraw_review(app.send_confirmed, app.send_dialog.reviewed);
    return;
  }
  const std::optional<std::uint64_t> fee_rate = wallet::parse_fee_rate(app.send_fee_rate);
  if (!fee_rate) {
    app.status = tr(language, texts::STATUS_FEE_RATE_INVALID);
    withdraw_review(app.send_confirmed, app.send_dialog.reviewed);
    return;
  }
  if (!app.open_wallet) return;

  OpenWallet& open = *app.open_wallet;
  (void)history_rows(open);  // the history window shows them while the wallet is away
  SendRequest request{
      .wallet = std::move(open.wallet),
      .recipient = app.send_recipient,
      .amount_sats = *amount,
      .fee_rate_sat_per_vb = *fee_rate,
      .kind = open.sync.kind,
      .endpoint = open.sync.endpoint,
      .via_tor = app.use_tor,
      .socks_address = open.tor ? std::optional<std::string>(open.tor->socks_addr()) : std::nullopt,
      .random = payment_random(app.send_preview, app.send_recipient, app.send_amount, app.send_fee_rate),
  };
  // The network stays readable on the screen while the wallet is away.
  open.wallet.network = request.wallet.network;
  app.send_job.emplace(start_send(std::move(request), app.services));
}

// Fills the amount with the most the wallet can pay at the typed fee rate,
// spending every coin with no change. A fee rate that does not parse is
// reported as the payment would report it.
void fill_max_amount(WalletApp& app) {
  const Language language = app.language;
  const std::optional<std::uint64_t> fee_rate = wallet::parse_fee_rate(app.send_fee_rate);
  if (!fee_rate) {
    app.status = tr(language, texts::STATUS_FEE_RATE_INVALID);
    return;
  }
  if (!app.open_wallet || app.send_job) return;
  if (auto put = put_max_amount(app, *fee_rate); !put) {
    set_status_with_detail(app, texts::STATUS_TRANSACTION_ERROR, texts::SEPARATOR_COLON, put.error().message);
  }
}

void draw_content(WalletApp& app) {
  const Language language = app.language;
  const bool sending = app.send_job.has_value();
  ImGui::Dummy({pt(SEND_CONTENT_WIDTH), 0});
  label(tr(language, texts::SEND_RECIPIENT), DEFAULT_FONT_SIZE, THEME_LABEL_TEXT);
  text_field("send_recipient", &app.send_recipient, SEND_CONTENT_WIDTH);
  take_payment_link(app, ImGui::IsItemActive());
  vspace(8);
  label(tr(language, texts::SEND_AMOUNT), DEFAULT_FONT_SIZE, THEME_LABEL_TEXT);
  // The MAX button shares the amount's row; the row keeps the dialog's width.
  const float max_width = ImGui::CalcTextSize(tr(language, texts::SEND_MAX)).x / pt(1) + 24;
  text_field("send_amount", &app.send_amount, SEND_CONTENT_WIDTH - max_width - MAX_BUTTON_GAP);
  same_row(MAX_BUTTON_GAP);
  if (plain_button(tr(language, texts::SEND_MAX), app.open_wallet && !sending,
                   {max_width, ImGui::GetItemRectSize().y / pt(1)})) {
    fill_max_amount(app);
  }
  vspace(8);
  label(tr(language, texts::SEND_FEE_RATE), DEFAULT_FONT_SIZE, THEME_LABEL_TEXT);
  text_field("send_fee_rate", &app.send_fee_rate, SEND_CONTENT_WIDTH);
  draw_fee_hints(app, !sending);
  follow_max_amount(app);
  draw_fee_preview(app);
  draw_fee_guard(app);
  vspace(10);
  keep_review_current(app.send_confirmed, app.send_dialog.reviewed, current_inputs(app));
  check_box(tr(language, texts::SEND_CONFIRM), &app.send_confirmed);
  vspace(8);
  if (plain_button(tr(language, texts::SEND_BUTTON), app.send_confirmed && !sending)) submit_payment(app);
  if (sending) {
    same_row(12);
    label(tr(language, texts::SEND_SENDING), DEFAULT_FONT_SIZE, COLOR_STATUS);
  }
}

}  // namespace

void draw_send_window(WalletApp& app, bool* open) {
  begin_dialog(app.language, texts::SEND_TITLE, SEND_WINDOW_ID, open);
  draw_content(app);
  ImGui::End();
  if (!*open) close_send_window(app);
}

void close_send_window(WalletApp& app) {
  app.send_open = false;
  withdraw_review(app.send_confirmed, app.send_dialog.reviewed);
}

}  // namespace app
