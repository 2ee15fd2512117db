// Cryptographically secure random bytes from the operating system's generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

void fill_secure_random(std::span<std::uint8_t> out);

}  // namespace platform
