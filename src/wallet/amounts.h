// Parsing of the amount (in bitcoin) and the fee rate (in sat/vB) typed into
// the send dialog. Whole satoshis in 64-bit integers throughout: no floating
// point and no rounding, so text that does not name a whole number of
// satoshis is refused rather than rounded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace wallet {

inline constexpr std::uint64_t SATS_PER_BTC = 100'000'000;
inline constexpr std::uint64_t MAX_MONEY_SATS = 21'000'000 * SATS_PER_BTC;

// "0.5", "0,5", " 2. " and the like, up to 8 decimals, 1 sat to 21 000 000 BTC.
talvo::Result<std::uint64_t> parse_btc_amount(std::string_view text);

// `sats` as bitcoin text that parse_btc_amount reads back to the same
// value: the whole part, then a full stop and up to 8 decimals without
// trailing zeros ("0.0012", "2", "0.00000001").
std::string format_btc_amount(std::uint64_t sats);

// A whole number of sat/vB, at least 1, with an optional leading "+". The one
// way it fails has no text of its own: the caller words it.
std::optional<std::uint64_t> parse_fee_rate(std::string_view text);

}  // namespace wallet
