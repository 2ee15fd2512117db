#include "bitcoin/block_header.h"

#include <array>

#include "bitcoin/hash.h"
#include "bitcoin/serialize.h"

namespace bitcoin {

talvo::Result<BlockHeader> parse_block_header(ByteView raw) {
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

bool meets_own_target(const BlockHeader& header) {
  const std::uint32_t exponent = header.bits >> 24;
  const std::uint32_t mantissa = header.bits & 0x007fffff;
  if (mantissa == 0 || (header.bits & 0x00800000) != 0) return false;  // zero or negative
  if (exponent > 32 || (exponent == 32 && mantissa > 0xff) || (exponent == 31 && mantissa > 0xffff))
    return false;  // overflows 256 bits
  // Target as 32 little-endian bytes: mantissa × 256^(exponent − 3).
  std::array<std::uint8_t, 32> target{};
  for (int i = 0; i < 3; ++i) {
    const int pos = static_cast<int>(exponent) - 3 + i;
    const std::uint8_t byte = static_cast<std::uint8_t>(mantissa >> (8 * i));
    if (pos >= 0 && pos < 32) target[pos] = byte;
  }
  const Hash256 hash = block_hash(header);
  for (int i = 31; i >= 0; --i) {
    if (hash[i] != target[i]) return hash[i] < target[i];
  }
  return true;
}

}  // namespace bitcoin
