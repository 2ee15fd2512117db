// Fee rates a server expects to confirm a payment within 1, 3 and 6 blocks,
// as whole sat/vB rounded up (the fee rate field takes whole numbers). Only
// hints: an estimate a server did not give, or gave out of range, is absent.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace network {

// Blocks to confirmation of the three estimates, in their order.
inline constexpr std::array<std::uint32_t, 3> FEE_TARGET_BLOCKS = {1, 3, 6};

// The highest estimate kept. The busiest hours the network has seen asked
// about 1 000 sat/vB for the next block (December 2017) and under 2 000 at
// the April 2024 halving; a higher hint is a hostile or broken server's, one
// press away from a fee many times the payment, so it is left out. A user
// can still type any rate up to the payment guard.
inline constexpr std::uint64_t MAX_FEE_ESTIMATE_SAT_PER_VB = 2'000;

struct FeeEstimates {
  // Indexed like FEE_TARGET_BLOCKS.
  std::array<std::optional<std::uint64_t>, FEE_TARGET_BLOCKS.size()> sat_per_vb{};

  bool empty() const {
    for (const auto& rate : sat_per_vb)
      if (rate) return false;
    return true;
  }
};

// A server's estimate in thousandths of a sat/vB, rounded up to a whole
// sat/vB; absent when it is 0 or above MAX_FEE_ESTIMATE_SAT_PER_VB.
std::optional<std::uint64_t> fee_estimate_from_millisat_per_vb(std::uint64_t millisat_per_vb);

}  // namespace network
