// a * b / d for 64-bit amounts whose product may not fit in 64 bits (fees:
// weight times rate), in portable code: the product is kept as two 64-bit
// halves, so no compiler-specific 128-bit type is needed.
#pragma once

#include <cstdint>
#include <optional>

namespace wallet {

enum class Rounding { kDown, kUp };

// a * b / d rounded as asked; nothing when the quotient does not fit in 64
// bits. `d` must not be 0.
std::optional<std::uint64_t> mul_div(std::uint64_t a, std::uint64_t b, std::uint64_t d, Rounding rounding);

}  // namespace wallet
