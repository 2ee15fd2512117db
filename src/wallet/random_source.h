// Randomness for the payment builder (coin selection, output order), passed
// in so tests can replay a choice. Production draws from the operating
// system's generator.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace wallet {

using RandomSource = std::function<std::uint64_t()>;

RandomSource secure_random_source();

// Uniform in [0, n), without modulo bias; n must be positive.
std::uint64_t random_below(const RandomSource& random, std::uint64_t n);

template <class T>
void shuffle(std::vector<T>& items, const RandomSource& random) {
  for (std::size_t i = items.size(); i > 1; --i) {
    std::swap(items[i - 1], items[random_below(random, i)]);
  }
}

}  // namespace wallet
