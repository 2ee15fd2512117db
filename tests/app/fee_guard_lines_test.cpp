// The warnings under the send dialog's fee line: a rate below the slowest
// hint, a fee above 5 % of the amount, a rate above twice the fastest hint.
#include "app/screens/fee_guard_lines.h"

#include <gtest/gtest.h>

#include <limits>

namespace app {
namespace {

using Hints = std::array<std::optional<std::uint64_t>, 3>;

// The hints run from fastest to slowest: about 10 minutes, 30 minutes and 1 hour. An empty
// optional is a hint the server did not give.
FeeGuardInput input(std::optional<std::uint64_t> rate, std::optional<std::uint64_t> fee, std::uint64_t amount,
                    Hints hints) {
  FeeGuardInput in{.fee_rate_sat_per_vb = rate, .fee_sats = fee, .amount_sats = amount, .hints = {}};
  in.hints.sat_per_vb = hints;
  return in;
}

// The whole list of lines is compared, so an unexpected extra warning fails a case just as a
// missing one does.
TEST(FeeGuardLines, WarnsOnlyWhereTheRateOrTheShareLooksWrong) {
  // Most fees are the rate times 141 vB, such as 15 * 141 = 2115. The two cases at rate 18 set the
  // fee by hand instead, to land on either side of 5 % of 50 000, which is 2500.
  const struct {
    const char* name;
    FeeGuardInput in;
    // Empty means no warning. The limits are strict and use unrounded values: 2501 of 50 000 is
    // 5.002 %, which warns yet prints as 5.0%. A high rate warns whatever the share, so 41 against
    // a hint of 20 (limit 40) still reports 0.1%, and 11 against 5 reports 0.0%. Both reasons for
    // a high fee share one line.
    std::vector<std::string> en;
    std::vector<std::string> ru;
  } cases[] = {
      {"a usual payment", input(15, 2'115, 50'000, {20, 15, 10}), {}, {}},
      {"below the ~1 h hint",
       input(5, 705, 50'000, {20, 15, 10}),
       {"Below the server's ~1 h estimate (10 sat/vB): the payment may wait long"},
       {"Ниже оценки сервера на ~1 ч (10 sat/vB): платёж может долго ждать"}},
      {"the slowest hint given is the ~30 min one",
       input(5, 705, 50'000, {20, 15, std::nullopt}),
       {"Below the server's ~30 min estimate (15 sat/vB): the payment may wait long"},
       {"Ниже оценки сервера на ~30 мин (15 sat/vB): платёж может долго ждать"}},
      {"equal to the slowest hint", input(10, 1'410, 50'000, {20, 15, 10}), {}, {}},
      {"no hints: nothing to be below", input(1, 141, 50'000, {}), {}, {}},
      {"500 sat/vB on 50 000 sat",
       input(500, 70'500, 50'000, {20, 15, 10}),
       {"High fee: 141% of the amount, over twice the server's ~10 min estimate (20 sat/vB)"},
       {"Высокая комиссия: 141 % от суммы, вдвое выше оценки сервера на ~10 мин (20 sat/vB)"}},
      {"exactly 5 % is not high", input(18, 2'500, 50'000, {20, 15, 10}), {}, {}},
      {"just above 5 %",
       input(18, 2'501, 50'000, {20, 15, 10}),
       {"High fee: 5.0% of the amount"},
       {"Высокая комиссия: 5,0 % от суммы"}},
      {"a small payment at a usual rate",
       input(12, 1'692, 20'000, {}),
       {"High fee: 8.5% of the amount"},
       {"Высокая комиссия: 8,5 % от суммы"}},
      {"exactly twice the fastest hint", input(40, 5'640, 10'000'000, {20, 15, 10}), {}, {}},
      {"above twice the fastest hint, a small share",
       input(41, 5'781, 10'000'000, {20, 15, 10}),
       {"High fee: 0.1% of the amount, over twice the server's ~10 min estimate (20 sat/vB)"},
       {"Высокая комиссия: 0,1 % от суммы, вдвое выше оценки сервера на ~10 мин (20 sat/vB)"}},
      {"the fastest hint given is the ~1 h one",
       input(11, 1'551, 10'000'000, {std::nullopt, std::nullopt, 5}),
       {"High fee: 0.0% of the amount, over twice the server's ~1 h estimate (5 sat/vB)"},
       {"Высокая комиссия: 0,0 % от суммы, вдвое выше оценки сервера на ~1 ч (5 sat/vB)"}},
      {"no fee yet: only the rate is judged",
       input(3, std::nullopt, 0, {20, 15, 10}),
       {"Below the server's ~1 h estimate (10 sat/vB): the payment may wait long"},
       {"Ниже оценки сервера на ~1 ч (10 sat/vB): платёж может долго ждать"}},
      {"a rate that does not parse", input(std::nullopt, std::nullopt, 50'000, {20, 15, 10}), {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fee_guard_lines(c.in, Language::English), c.en) << c.name;
    EXPECT_EQ(fee_guard_lines(c.in, Language::Russian), c.ru) << c.name;
  }
}

// Shares below 10 % show one decimal and larger ones none. The choice follows the rounding to
// tenths: 9.949 gives 9.9, while 9.95 becomes 10.0 and so prints as 10.
TEST(FeeGuardLines, SharesAreRoundedAndNeverOverflow) {
  constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
  const struct {
    // The largest part over 1 would be MAX * 100 percent, beyond 64 bits, and a whole of 0 has no
    // share at all. Both give a dash, so callers need no check of their own before asking.
    std::uint64_t part, whole;
    const char* en;
    const char* ru;
  } cases[] = {
      {0, 100, "0.0%", "0,0 %"},
      {5, 100, "5.0%", "5,0 %"},
      {99, 1'000, "9.9%", "9,9 %"},
      {9'949, 100'000, "9.9%", "9,9 %"},
      {9'950, 100'000, "10%", "10 %"},  // 9.95 rounds half up to 10.0
      {70'500, 50'000, "141%", "141 %"},
      {1'005, 1'000, "101%", "101 %"},  // 100.5 rounds half up
      {MAX, 1, "—", "—"},               // does not fit: no figure rather than a wrong one
      {1, 0, "—", "—"},
  };
  // Both languages must agree on the figure and differ only in form: Russian takes a decimal comma
  // and a space before the percent sign.
  for (const auto& c : cases) {
    EXPECT_EQ(percent_of(c.part, c.whole, Language::English), c.en) << c.part << "/" << c.whole;
    EXPECT_EQ(percent_of(c.part, c.whole, Language::Russian), c.ru) << c.part << "/" << c.whole;
  }
}

}  // namespace
}  // namespace app
