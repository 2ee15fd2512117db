#include "wallet/random_source.h"

#include <array>

#include "platform/secure_random.h"

namespace wallet {

RandomSource secure_random_source() {
  return [] {
    std::array<std::uint8_t, 8> bytes;
    platform::fill_secure_random(bytes);
    std::uint64_t v = 0;
    for (std::uint8_t b : bytes) v = v << 8 | b;
    return v;
  };
}

std::uint64_t random_below(const RandomSource& random, std::uint64_t n) {
  // Reject the top partial range so every residue is equally likely.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
  std::uint64_t v;
  do {
    v = random();
  } while (v >= limit);
  return v % n;
}

}  // namespace wallet
