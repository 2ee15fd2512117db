#include "wallet/coin_selection.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "wallet_builders.h"

namespace wallet {
namespace {

using testing::seeded_random;

// At 4 sat/vB (1000 sat/kwu): an input costs 272 sat, the change output 124,
// the transaction without inputs (one P2WPKH payment output, 166 WU, rounded
// up to 42 vB) 168. Spending
// change later at the long-term 10 sat/vB costs 680, so change costs 804.
constexpr std::uint64_t RATE = 1000;
constexpr std::uint64_t INPUT_FEE = 272;
constexpr std::uint64_t BASE_WEIGHT = 4 * (4 + 1 + 1 + 31 + 4) + 2;
constexpr std::uint64_t BASE_FEE = 168;
constexpr std::uint64_t AMOUNT = 10'000;
constexpr std::uint64_t TARGET = AMOUNT + BASE_FEE;  // what the inputs must bring after their fees

SelectionTarget target_of(std::uint64_t amount) {
  return {.amount = amount, .sat_per_kwu = RATE, .base_weight = BASE_WEIGHT};
}

std::vector<CandidateCoin> coins(const std::vector<std::uint64_t>& values) {
  std::vector<CandidateCoin> out;
  for (auto v : values) out.push_back({v});
  return out;
}

struct SelectionCase {
  const char* name;
  std::vector<std::uint64_t> values;
  std::vector<std::size_t> selected;
  std::uint64_t change;
  std::uint64_t fee;
  SelectionAlgorithm algorithm;
};

TEST(CoinSelection, Cases) {
  ASSERT_EQ(fee_for_weight(BASE_WEIGHT, RATE), BASE_FEE);
  ASSERT_EQ(fee_for_weight(P2WPKH_INPUT_WEIGHT, RATE), INPUT_FEE);
  const SelectionCase cases[] = {
      {"exact match needs no change",
       {TARGET + INPUT_FEE, 90'000},
       {0},
       0,
       BASE_FEE + INPUT_FEE,
       SelectionAlgorithm::BranchAndBound},
      {"two coins that add up exactly",
       {6'000 + INPUT_FEE, 50'000, 4'168 + INPUT_FEE},
       {0, 2},
       0,
       BASE_FEE + 2 * INPUT_FEE,
       SelectionAlgorithm::BranchAndBound},
      // At a rate below the long-term one, spending two inputs now is cheaper
      // than later, so the waste metric prefers them to one close coin.
      {"lowest waste wins: consolidate at a low rate",
       {10'500 + INPUT_FEE, 6'000 + INPUT_FEE, 4'168 + INPUT_FEE},
       {1, 2},
       0,
       BASE_FEE + 2 * INPUT_FEE,
       SelectionAlgorithm::BranchAndBound},
      {"leftover within the cost of change goes to the fee",
       {TARGET + INPUT_FEE + 500},
       {0},
       0,
       BASE_FEE + INPUT_FEE + 500,
       SelectionAlgorithm::BranchAndBound},
      {"change above dust",
       {100'000},
       {0},
       100'000 - AMOUNT - BASE_FEE - INPUT_FEE - 124,
       BASE_FEE + INPUT_FEE + 124,
       SelectionAlgorithm::RandomDraw},
  };
  for (const auto& c : cases) {
    auto s = select_coins(coins(c.values), target_of(AMOUNT), seeded_random(1));
    ASSERT_TRUE(s) << c.name << ": " << s.error().message;
    EXPECT_EQ(s->selected, c.selected) << c.name;
    EXPECT_EQ(s->change, c.change) << c.name;
    EXPECT_EQ(s->fee, c.fee) << c.name;
    EXPECT_EQ(s->algorithm, c.algorithm) << c.name;
    EXPECT_EQ(s->selected_value, AMOUNT + s->fee + s->change) << c.name;
  }
}

TEST(CoinSelection, RandomDrawAbsorbsChangeBelowDust) {
  // Leftover after the change output's own fee: 200 sat, below the 294 limit.
  const std::uint64_t value = TARGET + INPUT_FEE + 124 + 200;
  auto s = select_random_draw(coins({value}), target_of(AMOUNT), seeded_random(1));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->change, 0u);
  EXPECT_EQ(s->fee, value - AMOUNT);

  // 294 left over is exactly dust-free: it becomes change.
  auto at_limit =
      select_random_draw(coins({TARGET + INPUT_FEE + 124 + 294}), target_of(AMOUNT), seeded_random(1));
  ASSERT_TRUE(at_limit);
  EXPECT_EQ(at_limit->change, 294u);
}

TEST(CoinSelection, InsufficientFundsNamesAvailableAndNeeded) {
  const struct {
    const char* name;
    std::vector<std::uint64_t> values;
    const char* error;
  } cases[] = {
      {"no coins", {}, "Insufficient funds: 0 sat available of 10168 sat needed"},
      {"two coins short", {5'000, 3'000}, "Insufficient funds: 8000 sat available of 10712 sat needed"},
      // A coin worth less than its input fee cannot help and adds no need.
      {"a coin not worth spending",
       {5'000, 200},
       "Insufficient funds: 5200 sat available of 10440 sat needed"},
  };
  for (const auto& c : cases) {
    auto s = select_coins(coins(c.values), target_of(AMOUNT), seeded_random(1));
    ASSERT_FALSE(s) << c.name;
    EXPECT_EQ(s.error().message, c.error) << c.name;
  }
}

TEST(CoinSelection, AbsurdRatesSaturateInsteadOfOverflowing) {
  SelectionTarget t = target_of(AMOUNT);
  t.sat_per_kwu = 73'786'976'294'838'206ull * 250;
  auto s = select_coins(coins({2'100'000'000'000'000}), t, seeded_random(1));
  ASSERT_FALSE(s);
  // 168 WU at 18 446 744 073 709 551 500 sat/kwu, rounded up, plus the amount;
  // the coin itself costs more to spend than it holds.
  EXPECT_EQ(s.error().message,
            "Insufficient funds: 2100000000000000 sat available of "
            "3099053004383214652 sat needed");
}

TEST(CoinSelection, SameSeedSameChoice) {
  std::vector<std::uint64_t> values;
  for (int i = 0; i < 60; ++i) values.push_back(30'000 + 7'919 * i);
  const auto pool = coins(values);
  const auto t = target_of(400'000);
  auto first = select_coins(pool, t, seeded_random(42));
  auto again = select_coins(pool, t, seeded_random(42));
  ASSERT_TRUE(first && again);
  EXPECT_EQ(first->selected, again->selected);
  EXPECT_EQ(first->change, again->change);

  // The random draw itself depends on the seed.
  auto a = select_random_draw(pool, t, seeded_random(1));
  auto b = select_random_draw(pool, t, seeded_random(2));
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->selected, b->selected);
}

}  // namespace
}  // namespace wallet
