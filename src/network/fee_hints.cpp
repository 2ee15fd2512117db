// The fee estimates a server gave, as the wallet keeps them.
#include "network/fee_hints.h"

namespace network {

std::optional<std::uint64_t> fee_estimate_from_millisat_per_vb(std::uint64_t millisat) {
  if (millisat == 0 || millisat > MAX_FEE_ESTIMATE_SAT_PER_VB * 1000) return std::nullopt;
  return (millisat + 999) / 1000;
}

}  // namespace network
