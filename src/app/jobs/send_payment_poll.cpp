#include "app/jobs/send_payment_poll.h"

#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>
#include <utility>
#include <variant>

#include "app/ui/status_detail.h"
#include "bitcoin/transaction.h"
#include "wallet/payment.h"
#include "wallet/replacement.h"
#include "wallet/sync_summary.h"

namespace app {
namespace {

std::uint64_t seconds_since_epoch() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

// The review of the dialog that started the job is spent, whatever the outcome.
void withdraw_started_review(WalletApp& app, const SendOutcome& outcome) {
  if (outcome.replaced) {
    withdraw_review(app.speed_up.confirmed, app.speed_up.reviewed_fee_rate);
  } else {
    withdraw_review(app.send_confirmed, app.send_dialog.reviewed);
  }
}

void apply_outcome(WalletApp& app, SendOutcome outcome) {
  const Language language = app.language;
  if (!app.open_wallet) return;  // cannot happen: nothing closes the wallet while a payment runs
  OpenWallet& open = *app.open_wallet;
  open.wallet = std::move(outcome.wallet);
  // Sent or failed, the next attempt is reviewed anew.
  withdraw_started_review(app, outcome);

  switch (outcome.stage) {
    case SendOutcome::Stage::BuildFailed:
      set_status_with_detail(app, texts::STATUS_TRANSACTION_ERROR, texts::SEPARATOR_COLON, outcome.error);
      return;
    case SendOutcome::Stage::BroadcastFailed:
      set_status_with_detail(app, texts::STATUS_BROADCAST_ERROR, texts::SEPARATOR_COLON, outcome.error);
      return;
    case SendOutcome::Stage::Sent:
    case SendOutcome::Stage::SentAnswerDiffers:
      break;
  }
  const wallet::SignedPayment& payment = *outcome.payment;
  const std::string txid = bitcoin::txid_to_hex(bitcoin::compute_txid(payment.transaction));
  const std::uint64_t now = seconds_since_epoch();
  if (outcome.replaced) {
    // The replacement takes the original's place in the history and figures.
    wallet::record_replacement(open.wallet.chain, payment.transaction, *outcome.replaced, now);
  } else {
    wallet::record_payment(open.wallet.chain, payment.transaction, now);
  }
  open.history.reset();
  const network::FeeEstimates estimates = open.sync.fee_estimates;  // still the server's latest word
  open.sync = wallet::summarize_wallet(open.wallet.chain, open.sync.kind, open.sync.endpoint);
  open.sync.fee_estimates = estimates;
  const Text& done = outcome.stage == SendOutcome::Stage::SentAnswerDiffers
                         ? texts::STATUS_SENT_ANSWER_DIFFERS
                     : outcome.replaced ? texts::STATUS_SPED_UP
                                        : texts::STATUS_TRANSACTION_SENT;
  if (outcome.stage == SendOutcome::Stage::SentAnswerDiffers) write_full_detail(std::cerr, outcome.error);
  app.status = std::string(tr(language, done)) + texts::SEPARATOR_COLON + txid + texts::SEPARATOR_DOT +
               tr(language, texts::FEE) + texts::SEPARATOR_COLON + std::to_string(payment.fee) + " sat";
  // Sent: the dialog that started it closes.
  if (outcome.replaced) {
    app.speed_up.open = false;
    return;
  }
  app.send_recipient.clear();
  app.send_amount.clear();
  app.send_open = false;
}

}  // namespace

void poll_send_job(WalletApp& app) {
  auto taken = platform::poll_one_shot(app.send_job);
  if (std::holds_alternative<platform::ChannelPending>(taken)) return;
  if (auto* outcome = std::get_if<SendOutcome>(&taken)) {
    apply_outcome(app, std::move(*outcome));
    return;
  }
  // The worker ended without handing the wallet back: it cannot be used any
  // more, so it is closed like after "SYNC".
  app.open_wallet.reset();
  withdraw_review(app.send_confirmed, app.send_dialog.reviewed);
  withdraw_review(app.speed_up.confirmed, app.speed_up.reviewed_fee_rate);
  set_status_with_detail(app, texts::STATUS_TRANSACTION_ERROR, texts::SEPARATOR_COLON,
                         "payment ended without a result");
}

}  // namespace app
