// Small value types shared by the whole chain layer: the two keychains of a
// wallet, block identities and the anchor that confirms a transaction.
#pragma once

#include <compare>
#include <cstdint>

#include "bitcoin/bytes.h"

namespace chain {

// External: receive addresses. Internal: change addresses.
enum class Keychain { External, Internal };

inline constexpr Keychain ALL_KEYCHAINS[] = {Keychain::External, Keychain::Internal};

struct BlockId {
  std::uint32_t height = 0;
  bitcoin::Hash256 hash{};  // internal byte order
  friend auto operator<=>(const BlockId&, const BlockId&) = default;
};

// A transaction is confirmed by this block, which the local chain must hold
// for the confirmation to count.
struct ConfirmationAnchor {
  BlockId block;
  std::uint64_t confirmation_time = 0;  // the block's time, Unix seconds
  friend auto operator<=>(const ConfirmationAnchor&, const ConfirmationAnchor&) = default;
};

}  // namespace chain
