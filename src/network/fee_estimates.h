// Fee estimates in the servers' own forms, read as hints: Electrum's
// "blockchain.estimatefee" answers a number of BTC per kilobyte (-1 when the
// server has none), Esplora's GET "/fee-estimates" an object from the number
// of blocks, as a string, to sat/vB. Anything else (another type, a negative,
// zero or absurd figure, a missing target) leaves that estimate out; nothing
// here fails.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

#include "network/fee_hints.h"

namespace network {

// The longest "/fee-estimates" body read: a real one is under 1 KB.
inline constexpr std::size_t MAX_FEE_ESTIMATES_BYTES = 16 * 1024;
// The longest "blockchain.estimatefee" answer line read (a result or an error).
inline constexpr std::size_t MAX_ESTIMATEFEE_LINE_BYTES = 1024;

// One estimatefee result, BTC/kB, as whole sat/vB rounded up.
std::optional<std::uint64_t> electrum_fee_estimate(const nlohmann::json& btc_per_kb);

// The FEE_TARGET_BLOCKS entries of a "/fee-estimates" body.
FeeEstimates esplora_fee_estimates(std::string_view body);

}  // namespace network
