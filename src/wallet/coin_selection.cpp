#include "wallet/coin_selection.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <string>

#include "wallet/wide_math.h"

namespace wallet {

namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// A candidate worth spending: its value after paying for its own input.
struct Usable {
  std::size_t index;
  std::uint64_t value;
  std::uint64_t effective_value;
  std::int64_t fee;            // at the requested rate
  std::int64_t long_term_fee;  // at the long-term rate
};

std::vector<Usable> usable_coins(const std::vector<CandidateCoin>& candidates,
                                 const SelectionTarget& target) {
  std::vector<Usable> out;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const CandidateCoin& c = candidates[i];
    const std::uint64_t fee = fee_for_weight(c.input_weight, target.sat_per_kwu);
    if (fee >= c.value) continue;  // costs more to spend than it brings
    out.push_back({i, c.value, c.value - fee, static_cast<std::int64_t>(fee),
                   static_cast<std::int64_t>(
                       std::min(fee_for_weight(c.input_weight, target.long_term_sat_per_kwu), c.value))});
  }
  return out;
}

std::uint64_t selection_target(const SelectionTarget& t) {
  return saturating_add(t.amount, fee_for_weight(t.base_weight, t.sat_per_kwu));
}

CoinSelection finish(std::vector<std::size_t> selected, const std::vector<Usable>& usable,
                     const SelectionTarget& t, SelectionAlgorithm algorithm) {
  CoinSelection s;
  s.algorithm = algorithm;
  std::uint64_t effective = 0;
  for (std::size_t u : selected) {
    s.selected.push_back(usable[u].index);
    s.selected_value += usable[u].value;
    effective += usable[u].effective_value;
  }
  std::sort(s.selected.begin(), s.selected.end());
  // The leftover after paying the amount and every fee becomes change when it
  // pays for the change output and is still worth more than dust.
  const std::uint64_t excess = effective - selection_target(t);
  const std::uint64_t change_fee = fee_for_weight(t.change_output_weight, t.sat_per_kwu);
  if (algorithm == SelectionAlgorithm::RandomDraw && excess > change_fee &&
      excess - change_fee >= t.dust_limit) {
    s.change = excess - change_fee;
  }
  s.fee = s.selected_value - t.amount - s.change;
  return s;
}

}  // namespace

std::uint64_t fee_for_weight(std::uint64_t weight, std::uint64_t sat_per_kwu) {
  // Whole virtual bytes, so the parts of a transaction never add up to less
  // than the rate times its virtual size: vbytes * 4 * rate / 1000, rounded up.
  const std::uint64_t whole_vbytes = weight / 4 + (weight % 4 != 0 ? 1 : 0);
  return mul_div(whole_vbytes, sat_per_kwu, 250, Rounding::kUp).value_or(UINT64_MAX);
}

std::optional<CoinSelection> select_branch_and_bound(const std::vector<CandidateCoin>& candidates,
                                                     const SelectionTarget& t) {
  std::vector<Usable> pool = usable_coins(candidates, t);
  std::stable_sort(pool.begin(), pool.end(),
                   [](const Usable& a, const Usable& b) { return a.effective_value > b.effective_value; });
  const std::uint64_t target = selection_target(t);
  const std::uint64_t cost_of_change =
      saturating_add(fee_for_weight(t.change_output_weight, t.sat_per_kwu),
                     fee_for_weight(t.change_spend_weight, t.long_term_sat_per_kwu));
  const std::uint64_t upper = saturating_add(target, cost_of_change);
  // Above the long-term rate every extra input adds waste, so a branch that is
  // already worse than the best can be cut.
  const bool feerate_is_high = t.sat_per_kwu > t.long_term_sat_per_kwu;

  std::uint64_t available = 0;
  for (const Usable& u : pool) available += u.effective_value;
  if (available < target) return std::nullopt;

  std::uint64_t value = 0;
  std::int64_t waste = 0;
  std::vector<std::size_t> current;
  std::vector<std::size_t> best;
  std::optional<std::int64_t> best_waste;

  // Depth first over "include, then exclude" for each coin, largest first.
  std::size_t i = 0;
  for (std::uint32_t tries = 0; tries < t.max_tries; ++tries, ++i) {
    bool backtrack = false;
    if (value + available < target || value > upper ||
        (best_waste && waste > *best_waste && feerate_is_high)) {
      backtrack = true;
    } else if (value >= target) {
      const std::int64_t total_waste = waste + static_cast<std::int64_t>(value - target);
      if (!best_waste || total_waste <= *best_waste) {
        best = current;
        best_waste = total_waste;
      }
      backtrack = true;
    }

    if (backtrack) {
      if (current.empty()) break;  // every branch explored
      // Give the coins after the last included one back to the lookahead,
      // then take the branch that leaves that one out.
      for (--i; i > current.back(); --i) available += pool[i].effective_value;
      value -= pool[i].effective_value;
      waste -= pool[i].fee - pool[i].long_term_fee;
      current.pop_back();
    } else {
      const Usable& coin = pool[i];
      available -= coin.effective_value;
      // Leaving out a coin equal to the one just left out finds nothing new.
      const bool same_as_excluded_previous = !current.empty() && i - 1 != current.back() &&
                                             coin.effective_value == pool[i - 1].effective_value &&
                                             coin.fee == pool[i - 1].fee;
      if (current.empty() || !same_as_excluded_previous) {
        current.push_back(i);
        value += coin.effective_value;
        waste += coin.fee - coin.long_term_fee;
      }
    }
  }
  if (!best_waste) return std::nullopt;
  return finish(best, pool, t, SelectionAlgorithm::BranchAndBound);
}

std::optional<CoinSelection> select_random_draw(const std::vector<CandidateCoin>& candidates,
                                                const SelectionTarget& t, const RandomSource& random) {
  const std::vector<Usable> pool = usable_coins(candidates, t);
  std::vector<std::size_t> order(pool.size());
  std::iota(order.begin(), order.end(), 0);
  shuffle(order, random);
  const std::uint64_t target = selection_target(t);
  std::uint64_t value = 0;
  std::vector<std::size_t> selected;
  for (std::size_t u : order) {
    selected.push_back(u);
    value += pool[u].effective_value;
    if (value >= target) return finish(selected, pool, t, SelectionAlgorithm::RandomDraw);
  }
  return std::nullopt;
}

talvo::Result<CoinSelection> select_coins(const std::vector<CandidateCoin>& candidates,
                                          const SelectionTarget& target, const RandomSource& random) {
  if (auto exact = select_branch_and_bound(candidates, target)) return *exact;
  if (auto drawn = select_random_draw(candidates, target, random)) return *drawn;

  std::uint64_t available = 0;
  std::uint64_t needed = selection_target(target);
  for (const CandidateCoin& c : candidates) {
    available += c.value;
    const std::uint64_t fee = fee_for_weight(c.input_weight, target.sat_per_kwu);
    if (fee < c.value) needed = saturating_add(needed, fee);
  }
  return talvo::fail(INSUFFICIENT_FUNDS + std::to_string(available) + " sat available of " +
                     std::to_string(needed) + " sat needed");
}

}  // namespace wallet
