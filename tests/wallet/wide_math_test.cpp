// a * b / d over products wider than 64 bits, rounded either way, and the
// quotients that do not fit.
#include "wallet/wide_math.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

using wallet::mul_div;
using wallet::Rounding;

constexpr std::uint64_t MAX = UINT64_MAX;
constexpr std::uint64_t TWO_63 = std::uint64_t{1} << 63;
constexpr std::uint64_t TWO_32 = std::uint64_t{1} << 32;
// 2^64 - 1 is a multiple of 3, so this division loses nothing. One more than this third, times 3,
// is 2^64 + 2, which just overflows 64 bits.
constexpr std::uint64_t THIRD_OF_MAX = MAX / 3;  // 3 * THIRD_OF_MAX == MAX

struct Case {
  const char* name;
  std::uint64_t a, b, d;
  // Equal when the division is exact, one apart when it leaves a remainder: 30 / 4 gives 7 and 8.
  // An empty value means the quotient itself exceeds 64 bits.
  std::optional<std::uint64_t> down, up;
};

TEST(MulDiv, WideProductsRoundedBothWays) {
  // A product cut to 64 bits would fail here: 2^63 * 4 wraps to 0, yet dividing by 4 must give
  // 2^63.
  const Case cases[] = {
      {"small, inexact", 10, 3, 4, 7, 8},
      {"small, exact", 12, 3, 4, 9, 9},
      {"zero", 0, 5, 7, 0, 0},
      {"product 2^64, divided by 3", TWO_32, TWO_32, 3, 6148914691236517205u, 6148914691236517206u},
      {"product 2^64 + 2, halved", THIRD_OF_MAX + 1, 3, 2, TWO_63 + 1, TWO_63 + 1},
      {"product 2^64 + 2, quartered", THIRD_OF_MAX + 1, 3, 4, TWO_63 / 2, TWO_63 / 2 + 1},
      {"largest product, exact", MAX, MAX, MAX, MAX, MAX},
      {"product 2^65 over 4", TWO_63, 4, 4, TWO_63, TWO_63},
      {"quotient exactly 2^64 does not fit", TWO_63, 4, 2, std::nullopt, std::nullopt},
      {"quotient just over 2^64 - 1", THIRD_OF_MAX + 1, 3, 1, std::nullopt, std::nullopt},
      {"quotient 2^64 - 1, exact", THIRD_OF_MAX, 3, 1, MAX, MAX},
      {"a fee: 141 vB at 1 000 000 sat/kwu", 141, 1000000, 250, 564000, 564000},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ carries on after a mismatch, so the trace tells which row failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mul_div(c.a, c.b, c.d, Rounding::kDown), c.down);
    EXPECT_EQ(mul_div(c.a, c.b, c.d, Rounding::kUp), c.up);
  }
}

}  // namespace
