/*
 * Converts block headers between their 80-byte wire form and a struct, and tests a header's hash
 * against its compact target. Parsing and serialising walk the fields in the same order, so a
 * parsed header hashes like its source bytes. The work check expands bits into 32 little-endian
 * bytes and compares the hash with them.
 */
#include "bitcoin/block_header.h"

#include <array>

#include "bitcoin/hash.h"
#include "bitcoin/serialize.h"

namespace bitcoin {

talvo::Result<BlockHeader> parse_block_header(ByteView raw) {
  // The exact size is what lets the reads below be dereferenced unchecked: 4 + 32 + 32 + 4 + 4 + 4
  // = 80.
  if (raw.size() != BLOCK_HEADER_SIZE) return talvo::fail("block header must be 80 bytes");
  ByteReader r(raw);
  BlockHeader h;
  h.version = static_cast<std::int32_t>(*r.u32());
  h.prev_block = *r.hash256();
  h.merkle_root = *r.hash256();
  h.time = *r.u32();
  h.bits = *r.u32();
  h.nonce = *r.u32();
  return h;
}

Bytes serialize_block_header(const BlockHeader& h) {
  ByteWriter w;
  w.u32(static_cast<std::uint32_t>(h.version));
  w.bytes(h.prev_block);
  w.bytes(h.merkle_root);
  w.u32(h.time);
  w.u32(h.bits);
  w.u32(h.nonce);
  return w.take();
}

Hash256 block_hash(const BlockHeader& header) { return sha256d(serialize_block_header(header)); }

std::optional<Uint256> target_from_bits(std::uint32_t bits) {
  const std::uint32_t exponent = bits >> 24;
  const std::uint32_t mantissa = bits & 0x007fffff;
  if (mantissa == 0 || (bits & 0x00800000) != 0) return std::nullopt;  // zero or negative
  // Byte i of the mantissa lands at position exponent − 3 + i, which must be
  // below 32 wherever the byte is not zero.
  if (exponent > 34 || (exponent == 34 && mantissa > 0xff) || (exponent == 33 && mantissa > 0xffff))
    return std::nullopt;  // overflows 256 bits
  // mantissa × 256^(exponent − 3), as 32 little-endian bytes.
  Uint256 target{};
  // For 0x1d00ffff the exponent is 29, so bytes ff, ff and 00 land at positions 26, 27 and 28. An
  // exponent below 3 drops low mantissa bytes.
  for (int i = 0; i < 3; ++i) {
    const int pos = static_cast<int>(exponent) - 3 + i;
    const std::uint8_t byte = static_cast<std::uint8_t>(mantissa >> (8 * i));
    if (pos >= 0 && pos < 32) target[pos] = byte;
  }
  return target;
}

bool at_most(const Uint256& a, const Uint256& b) {
  // Byte 31 is the most significant, so the first difference from there decides.
  for (int i = 31; i >= 0; --i) {
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return true;
}

bool meets_own_target(const BlockHeader& header) {
  const auto target = target_from_bits(header.bits);
  return target && at_most(block_hash(header), *target);
}

}  // namespace bitcoin
