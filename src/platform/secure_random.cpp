#include "platform/secure_random.h"

#include <sodium.h>

#include <cstdlib>

namespace platform {

void fill_secure_random(std::span<std::uint8_t> out) {
  // sodium_init is idempotent and thread-safe; it fails only when the system
  // generator cannot be opened, and then no key material may be produced.
  if (sodium_init() < 0) std::abort();
  randombytes_buf(out.data(), out.size());
}

}  // namespace platform
