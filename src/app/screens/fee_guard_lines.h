// Warnings under the send dialog's fee and total when the fee rate looks
// wrong against the server's hints or the amount: a rate below the slowest
// hint may leave the payment waiting for hours; a fee above 5 % of the
// amount, or a rate above twice the fastest hint, is usually a slip of the
// keyboard. Only warnings: the payment can still be made.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/texts.h"
#include "network/fee_hints.h"

namespace app {

// The time each of the server's estimates stands for ("~10 min", "~30 min",
// "~1 h"), indexed like network::FEE_TARGET_BLOCKS.
inline constexpr std::array<Text, 3> HINT_TIMES = {texts::SEND_HINT_1_BLOCK, texts::SEND_HINT_3_BLOCKS,
                                                   texts::SEND_HINT_6_BLOCKS};
static_assert(HINT_TIMES.size() == network::FEE_TARGET_BLOCKS.size());

// A fee above this share of the amount (in percent) is called high.
inline constexpr std::uint64_t HIGH_FEE_PERCENT_OF_AMOUNT = 5;
// A rate above this many times the fastest hint is called high.
inline constexpr std::uint64_t HIGH_RATE_TIMES_FASTEST_HINT = 2;

struct FeeGuardInput {
  std::optional<std::uint64_t> fee_rate_sat_per_vb;  // absent while the field does not parse
  std::optional<std::uint64_t> fee_sats;             // absent while the payment cannot be built
  std::uint64_t amount_sats = 0;
  network::FeeEstimates hints;
};

// The warning lines, in the order shown; empty when there is nothing to say.
std::vector<std::string> fee_guard_lines(const FeeGuardInput& input, Language language);

// `part` as a percentage of `whole` in the language's number style: one
// decimal below 10 % ("5.3%", "5,3 %"), whole percents above ("141%").
std::string percent_of(std::uint64_t part, std::uint64_t whole, Language language);

}  // namespace app
