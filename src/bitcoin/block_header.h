// The 80-byte block header: parsing, encoding, its hash and the check that
// the hash meets the target its own bits field claims.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "bitcoin/bytes.h"
#include "platform/result.h"

namespace bitcoin {

inline constexpr std::size_t BLOCK_HEADER_SIZE = 80;

struct BlockHeader {
  std::int32_t version = 0;
  Hash256 prev_block{};    // internal byte order
  Hash256 merkle_root{};   // internal byte order
  std::uint32_t time = 0;  // Unix seconds, as the miner wrote it
  std::uint32_t bits = 0;  // compact target
  std::uint32_t nonce = 0;
  friend bool operator==(const BlockHeader&, const BlockHeader&) = default;
};

// Exactly 80 bytes.
talvo::Result<BlockHeader> parse_block_header(ByteView raw);
Bytes serialize_block_header(const BlockHeader& header);
// Double SHA-256 of the encoding, internal byte order (txid_to_hex shows it).
Hash256 block_hash(const BlockHeader& header);
// A 256-bit number as 32 little-endian bytes, the order of a hash in memory.
using Uint256 = std::array<std::uint8_t, 32>;
// The target a compact bits field encodes; none when it is zero, negative or
// does not fit 256 bits.
std::optional<Uint256> target_from_bits(std::uint32_t bits);
// a ≤ b as 256-bit little-endian numbers.
bool at_most(const Uint256& a, const Uint256& b);
// True when the hash, read as a 256-bit little-endian number, does not exceed
// the target encoded in bits (and the encoding is a valid positive target).
// This proves work was done, not that the target is the network's.
bool meets_own_target(const BlockHeader& header);

}  // namespace bitcoin
