/*
 * Turns a fee rate, a fee and an amount into at most two translated warnings for the send dialog.
 * The rate is first held against the slowest hint, which needs no built payment; the fee and rate
 * are then judged together, which does. Both parts can add a line to the same result, and a
 * missing rate silences both.
 */
#include "app/screens/fee_guard_lines.h"

#include "wallet/wide_math.h"

namespace app {
namespace {

// The index of the first (fastest) or last (slowest) hint the server gave.
std::optional<std::size_t> fastest_hint(const network::FeeEstimates& hints) {
  for (std::size_t i = 0; i < hints.sat_per_vb.size(); ++i)
    if (hints.sat_per_vb[i]) return i;
  return std::nullopt;
}

std::optional<std::size_t> slowest_hint(const network::FeeEstimates& hints) {
  // The test reads i before lowering it, so the body sees size - 1 down to 0 and the unsigned
  // index is never used after wrapping.
  for (std::size_t i = hints.sat_per_vb.size(); i-- > 0;)
    if (hints.sat_per_vb[i]) return i;
  return std::nullopt;
}

}  // namespace

std::string percent_of(std::uint64_t part, std::uint64_t whole, Language language) {
  // Rounded half up: floor((floor(2x) + 1) / 2) is x rounded half up.
  const auto doubled_tenths =
      whole == 0 ? std::nullopt : wallet::mul_div(part, 2000, whole, wallet::Rounding::kDown);
  if (!doubled_tenths) return "—";
  const std::uint64_t tenths = (*doubled_tenths + 1) / 2;
  std::string number;
  // Tested on the rounded tenths: 9.96 % gives 199 doubled and 100 tenths, so it prints as "10%",
  // not "10.0%".
  if (tenths < 100) {
    number = std::to_string(tenths / 10) + (language == Language::Russian ? "," : ".") +
             std::to_string(tenths % 10);
  } else {
    // Rounded from the doubled value, not from tenths, which would round twice: 10.46 % gives 209
    // and prints 10, while its 105 tenths would become 11.
    number = std::to_string((*doubled_tenths / 10 + 1) / 2);
  }
  return number + (language == Language::Russian ? " %" : "%");
}

std::vector<std::string> fee_guard_lines(const FeeGuardInput& input, Language language) {
  std::vector<std::string> lines;
  if (!input.fee_rate_sat_per_vb) return lines;
  const std::uint64_t rate = *input.fee_rate_sat_per_vb;

  if (const auto slowest = slowest_hint(input.hints)) {
    const std::uint64_t hint = *input.hints.sat_per_vb[*slowest];
    if (rate < hint)
      lines.push_back(tr_filled(language, texts::SEND_BELOW_SLOWEST_HINT,
                                {tr(language, HINT_TIMES[*slowest]), std::to_string(hint)}));
  }

  // A warning about a slow rate may already be in lines and is kept.
  if (!input.fee_sats || input.amount_sats == 0) return lines;
  const std::uint64_t fee = *input.fee_sats;
  const std::string share = percent_of(fee, input.amount_sats, language);
  const auto fastest = fastest_hint(input.hints);
  // Hints are at most network::MAX_FEE_ESTIMATE_SAT_PER_VB: the product fits.
  const bool rate_high = fastest && rate > HIGH_RATE_TIMES_FASTEST_HINT * *input.hints.sat_per_vb[*fastest];
  // fee / amount > 5 %, without division: fee * 100 > amount * 5.
  const bool share_high =
      wallet::mul_div(fee, 100, HIGH_FEE_PERCENT_OF_AMOUNT, wallet::Rounding::kDown).value_or(UINT64_MAX) >
      input.amount_sats;
  // The rate warning wins because its text carries the share as well. Both limits are strict: a
  // fee of 500 on 10000 gives 500 * 100 / 5 = 10000, which is not above the amount.
  if (rate_high) {
    lines.push_back(tr_filled(
        language, texts::SEND_HIGH_FEE_RATE,
        {share, tr(language, HINT_TIMES[*fastest]), std::to_string(*input.hints.sat_per_vb[*fastest])}));
  } else if (share_high) {
    lines.push_back(tr_filled(language, texts::SEND_HIGH_FEE_SHARE, {share}));
  }
  return lines;
}

}  // namespace app
