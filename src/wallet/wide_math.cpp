#include "wallet/wide_math.h"

namespace wallet {
namespace {

struct Wide {
  std::uint64_t high;
  std::uint64_t low;
};

Wide multiply(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t mask = 0xffff'ffffu;
  const std::uint64_t a_low = a & mask, a_high = a >> 32;
  const std::uint64_t b_low = b & mask, b_high = b >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t low_high = a_low * b_high;
  const std::uint64_t high_low = a_high * b_low;
  const std::uint64_t middle = (low_low >> 32) + (low_high & mask) + (high_low & mask);
  return {a_high * b_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32),
          (low_low & mask) | (middle << 32)};
}

}  // namespace

std::optional<std::uint64_t> mul_div(std::uint64_t a, std::uint64_t b, std::uint64_t d, Rounding rounding) {
  const Wide product = multiply(a, b);
  // The quotient has more than 64 bits exactly when the high half reaches d.
  if (product.high >= d) return std::nullopt;
  // Long division, one bit of the low half at a time; `remainder` < d always,
  // and a bit shifted out of it means the true value exceeds d.
  std::uint64_t quotient = 0;
  std::uint64_t remainder = product.high;
  for (int bit = 63; bit >= 0; --bit) {
    const bool carry = (remainder >> 63) != 0;
    remainder = (remainder << 1) | ((product.low >> bit) & 1);
    quotient <<= 1;
    if (carry || remainder >= d) {
      remainder -= d;
      quotient |= 1;
    }
  }
  if (rounding == Rounding::kUp && remainder != 0) {
    if (quotient == UINT64_MAX) return std::nullopt;
    ++quotient;
  }
  return quotient;
}

}  // namespace wallet
