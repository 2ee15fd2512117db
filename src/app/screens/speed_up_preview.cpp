/*
 * Prices the replacement of a pending payment and words the result for the dialog. A refresh keeps
 * its outcome in the state as a fee, an error text or neither, and the line is chosen from which
 * of these is set. The opening rate is picked separately, before any preview exists.
 */
#include "app/screens/speed_up_preview.h"

#include "wallet/amounts.h"
#include "wallet/random_source.h"

namespace app {

void refresh_speed_up_preview(SpeedUpState& state, const OpenWallet& open) {
  const chain::Wallet& wallet = open.wallet.chain;
  const SpeedUpPreview& p = state.preview;
  WalletFigures figures = wallet_figures(open);
  if (p.computed && p.fee_rate == state.fee_rate && p.wallet == figures) return;
  state.preview = SpeedUpPreview{.fee_rate = state.fee_rate,
                                 .wallet = std::move(figures),
                                 .computed = true,
                                 .fee = std::nullopt,
                                 .error = {}};
  const auto rate = wallet::parse_fee_rate(state.fee_rate);
  // Neither fee nor error is set here, which the line later reads as a bad rate.
  if (!rate) return;
  // The draw only places a new change output; the fee does not depend on it.
  auto plan = wallet::plan_replacement(wallet, state.original.txid, *rate, wallet::secure_random_source());
  if (!plan) {
    state.preview.error = plan.error().message;
    return;
  }
  state.preview.fee = plan->fee;
}

std::string speed_up_preview_line(const SpeedUpState& state, Language language) {
  const SpeedUpPreview& p = state.preview;
  if (p.fee) {
    // Unsigned subtraction, relying on the new fee not being below the original: 800 against 500
    // shows +300.
    return std::string(tr(language, texts::SPEED_UP_NEW_FEE)) + texts::SEPARATOR_COLON +
           std::to_string(*p.fee) + " sat" + texts::SEPARATOR_DOT + tr(language, texts::SPEED_UP_DIFFERENCE) +
           texts::SEPARATOR_COLON + "+" + std::to_string(*p.fee - state.original.fee) + " sat";
  }
  if (!p.error.empty()) {
    return std::string(tr(language, texts::STATUS_TRANSACTION_ERROR)) + texts::SEPARATOR_COLON + p.error;
  }
  if (!p.computed) return {};
  return tr(language, texts::STATUS_FEE_RATE_INVALID);
}

// With a minimum of 12, an estimate of 20 gives 20, while 8 or no estimate gives 12.
std::uint64_t initial_speed_up_rate(const wallet::ReplaceablePayment& payment, const OpenWallet& open) {
  const std::optional<std::uint64_t> fastest = open.sync.fee_estimates.sat_per_vb[0];
  return fastest && *fastest >= payment.min_fee_rate ? *fastest : payment.min_fee_rate;
}

}  // namespace app
