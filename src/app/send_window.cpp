// Send dialog: recipient, amount and fee rate, an acknowledgement, and the
// button that parses the inputs and hands the payment to a worker; then the
// outcome applied on the GUI thread once it arrives.
#include <imgui.h>

#include <array>
#include <chrono>
#include <string>
#include <variant>

#include "app/fonts.h"
#include "app/screens.h"
#include "app/widgets.h"
#include "bitcoin/transaction.h"
#include "wallet/amounts.h"
#include "wallet/send_max.h"

namespace app {
namespace {

constexpr float SEND_CONTENT_WIDTH = 470;
constexpr float MAX_BUTTON_GAP = 8;
constexpr float HINT_TEXT_SIZE = 12;
constexpr float HINT_BUTTON_HEIGHT = 22;
constexpr float HINT_BUTTON_GAP = 6;
constexpr float PREVIEW_TEXT_SIZE = 13;

constexpr std::array<Text, 3> HINT_TIMES = {texts::SEND_HINT_1_BLOCK, texts::SEND_HINT_3_BLOCKS,
                                            texts::SEND_HINT_6_BLOCKS};
static_assert(HINT_TIMES.size() == wallet::FEE_TARGET_BLOCKS.size());

// The server's estimates as small buttons under the fee rate, "~10 min ·
// 12 sat/vB", "~30 min · 8", "~1 h · 5" (the unit after the first shown);
// one pressed puts its rate in the field. Nothing when there are none.
void draw_fee_hints(WalletApp& app, bool enabled) {
  if (!app.open_wallet || app.open_wallet->sync.fee_estimates.empty()) return;
  const wallet::FeeEstimates& estimates = app.open_wallet->sync.fee_estimates;
  vspace(4);
  bool first = true;
  for (std::size_t i = 0; i < HINT_TIMES.size(); ++i) {
    if (!estimates.sat_per_vb[i]) continue;
    const std::string rate = std::to_string(*estimates.sat_per_vb[i]);
    const std::string text =
        std::string(tr(app.language, HINT_TIMES[i])) + texts::SEPARATOR_DOT + rate + (first ? " sat/vB" : "");
    if (!first) same_row(HINT_BUTTON_GAP);
    first = false;
    if (custom_button(text.c_str(), {0, HINT_BUTTON_HEIGHT}, {.text_size = HINT_TEXT_SIZE, .enabled = enabled}))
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

// Parses the inputs on the GUI thread and, with a wallet open, moves its
// wallet into a payment worker. Each refusal is one status text.
void submit_payment(WalletApp& app) {
  const Language language = app.language;
  auto amount = wallet::parse_btc_amount(app.send_amount);
  if (!amount) {
    app.status = tr_with_detail(language, texts::STATUS_AMOUNT_ERROR, texts::SEPARATOR_COLON, amount.error().message);
    return;
  }
  const std::optional<std::uint64_t> fee_rate = wallet::parse_fee_rate(app.send_fee_rate);
  if (!fee_rate || *fee_rate == 0) {
    app.status = tr(language, texts::STATUS_FEE_RATE_INVALID);
    return;
  }
  if (!app.open_wallet) return;

  OpenWallet& open = *app.open_wallet;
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
  if (!fee_rate || *fee_rate == 0) {
    app.status = tr(language, texts::STATUS_FEE_RATE_INVALID);
    return;
  }
  if (!app.open_wallet || app.send_job) return;
  auto amount = wallet::max_payable_amount(app.open_wallet->wallet.chain, app.send_recipient, *fee_rate);
  if (!amount) {
    app.status = tr_with_detail(language, texts::STATUS_TRANSACTION_ERROR, texts::SEPARATOR_COLON, amount.error().message);
    return;
  }
  app.send_amount = wallet::format_btc_amount(*amount);
}

std::uint64_t seconds_since_epoch() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

void apply_outcome(WalletApp& app, SendOutcome outcome) {
  const Language language = app.language;
  if (!app.open_wallet) return;  // cannot happen: nothing closes the wallet while a payment runs
  OpenWallet& open = *app.open_wallet;
  open.wallet = std::move(outcome.wallet);

  switch (outcome.stage) {
    case SendOutcome::Stage::BuildFailed:
      app.status = tr_with_detail(language, texts::STATUS_TRANSACTION_ERROR, texts::SEPARATOR_COLON, outcome.error);
      return;
    case SendOutcome::Stage::BroadcastFailed:
      app.status = tr_with_detail(language, texts::STATUS_BROADCAST_ERROR, texts::SEPARATOR_COLON, outcome.error);
      return;
    case SendOutcome::Stage::Sent:
      break;
  }
  const wallet::SignedPayment& payment = *outcome.payment;
  const std::string txid = bitcoin::txid_to_hex(bitcoin::compute_txid(payment.transaction));
  const std::uint64_t now = seconds_since_epoch();
  wallet::record_payment(open.wallet.chain, payment.transaction, now);
  open.history.reset();
  const wallet::FeeEstimates estimates = open.sync.fee_estimates;  // still the server's latest word
  open.sync = wallet::summarize_wallet(open.wallet.chain, open.sync.kind, open.sync.endpoint);
  open.sync.fee_estimates = estimates;
  app.status = std::string(tr(language, texts::STATUS_TRANSACTION_SENT)) + texts::SEPARATOR_COLON + txid +
               texts::SEPARATOR_DOT + tr(language, texts::FEE) + texts::SEPARATOR_COLON +
               std::to_string(payment.fee) + " sat";
  app.send_recipient.clear();
  app.send_amount.clear();
  app.send_open = false;
  app.send_confirmed = false;
}

}  // namespace

void poll_send_job(WalletApp& app) {
  if (!app.send_job) return;
  auto taken = app.send_job->try_take();
  if (std::holds_alternative<platform::ChannelPending>(taken)) return;
  app.send_job.reset();
  if (auto* outcome = std::get_if<SendOutcome>(&taken)) {
    apply_outcome(app, std::move(*outcome));
    return;
  }
  // The worker ended without handing the wallet back: it cannot be used any
  // more, so it is closed like after "SYNC".
  app.open_wallet.reset();
  app.status = tr_with_detail(app.language, texts::STATUS_TRANSACTION_ERROR, texts::SEPARATOR_COLON,
                              "payment ended without a result");
}

void draw_send_window(WalletApp& app) {
  const Language language = app.language;
  const bool sending = app.send_job.has_value();
  ImGui::Dummy({pt(SEND_CONTENT_WIDTH), 0});
  label(tr(language, texts::SEND_RECIPIENT), DEFAULT_FONT_SIZE, THEME_LABEL_TEXT);
  text_field("send_recipient", &app.send_recipient, SEND_CONTENT_WIDTH);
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
  draw_fee_preview(app);
  vspace(10);
  check_box(tr(language, texts::SEND_CONFIRM), &app.send_confirmed);
  vspace(8);
  if (plain_button(tr(language, texts::SEND_BUTTON), app.send_confirmed && !sending)) submit_payment(app);
  if (sending) {
    same_row(12);
    label(tr(language, texts::SEND_SENDING), DEFAULT_FONT_SIZE, COLOR_STATUS);
  }
}

}  // namespace app
