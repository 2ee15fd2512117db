/*
 * Keeps one record of what the typed payment would cost and turns it into a display line. When a
 * field or the wallet figures differ from those stored, a refresh replaces the whole record and
 * draws a new seed before it prices the payment. payment_random later hands that seed to the real
 * payment, so the refresh has to come first.
 */
#include "app/screens/send_preview.h"

#include "platform/secure_random.h"
#include "wallet/amounts.h"
#include "wallet/payment.h"

namespace app {
namespace {

bool made_for(const SendPreview& p, const std::string& recipient, const std::string& amount,
              const std::string& fee_rate) {
  return p.computed && p.recipient == recipient && p.amount == amount && p.fee_rate == fee_rate;
}

}  // namespace

void refresh_send_preview(SendPreview& preview, const std::string& recipient, const std::string& amount,
                          const std::string& fee_rate, const OpenWallet& open) {
  const chain::Wallet& wallet = open.wallet.chain;
  WalletFigures figures = wallet_figures(open);
  if (made_for(preview, recipient, amount, fee_rate) && preview.wallet == figures) return;
  // Stored as computed before anything is parsed, so inputs that fail are remembered too and not
  // tried again every frame.
  preview = SendPreview{.recipient = recipient,
                        .amount = amount,
                        .fee_rate = fee_rate,
                        .wallet = std::move(figures),
                        .computed = true,
                        .seed = {},
                        .fee = std::nullopt,
                        .amount_sats = 0};
  platform::fill_secure_random(preview.seed);
  const auto sats = wallet::parse_btc_amount(amount);
  const auto rate = wallet::parse_fee_rate(fee_rate);
  // Leaves the fee empty, so no line is shown; a rate of zero counts as unusable even though it
  // parses.
  if (!sats || !rate || *rate == 0) return;
  const auto fee = wallet::preview_payment_fee(wallet, recipient, *sats, *rate,
                                               wallet::seeded_random_source(preview.seed));
  if (!fee) return;
  preview.fee = *fee;
  preview.amount_sats = *sats;
}

// The total is amount plus fee: 1000 sat with a fee of 200 shows 1200.
std::string send_preview_line(const SendPreview& preview, Language language) {
  if (!preview.fee) return {};
  return std::string(tr(language, texts::SEND_PREVIEW_FEE)) + texts::SEPARATOR_COLON +
         std::to_string(*preview.fee) + " sat" + texts::SEPARATOR_DOT +
         tr(language, texts::SEND_PREVIEW_TOTAL) + texts::SEPARATOR_COLON +
         std::to_string(preview.amount_sats + *preview.fee) + " sat";
}

wallet::RandomSource payment_random(const SendPreview& preview, const std::string& recipient,
                                    const std::string& amount, const std::string& fee_rate) {
  if (!made_for(preview, recipient, amount, fee_rate)) return {};
  return wallet::seeded_random_source(preview.seed);
}

}  // namespace app
