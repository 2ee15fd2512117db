/*
 * Judges a header's proof of work for its height. The hash is tested against the header's own
 * target first; on mainnet that target is then compared with a floor taken from the checkpoint
 * table. The order matters, because passing the first test proves that bits decodes, and the
 * second dereferences the decoded target.
 */
#include "bitcoin/proof_of_work.h"

#include <string>

namespace bitcoin {
namespace {

// target × factor for a power-of-two factor, saturating at the largest value.
Uint256 eased(const Uint256& target, unsigned factor) {
  unsigned shift = 0;
  while ((1u << shift) < factor) ++shift;
  Uint256 out{};
  unsigned carry = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    // With factor 4 the shift is 2: byte 0xff widens to 0x3fc, which stores 0xfc and carries 3
    // into the next higher byte.
    const unsigned wide = (static_cast<unsigned>(target[i]) << shift) | carry;
    out[i] = static_cast<std::uint8_t>(wide & 0xff);
    carry = wide >> 8;
  }
  if (carry != 0) out.fill(0xff);
  return out;
}

std::string bits_hex(std::uint32_t bits) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) text += digits[(bits >> shift) & 0xf];
  return text;
}

}  // namespace

// Needs a non-empty list in rising height order whose first entry is the limit. At height 130,000
// the loop stops at the 840,000 entry, leaving four times the target of 125,552.
Uint256 mainnet_target_floor(std::uint32_t height, std::span<const WorkCheckpoint> checkpoints) {
  const Uint256 limit = *target_from_bits(checkpoints.front().bits);
  Uint256 floor = limit;
  for (const WorkCheckpoint& checkpoint : checkpoints) {
    if (checkpoint.height > height) break;
    floor = eased(*target_from_bits(checkpoint.bits), WORK_FLOOR_EASING);
  }
  // Easing the first checkpoint overshoots the limit, so the limit itself is returned there.
  return at_most(floor, limit) ? floor : limit;
}

talvo::Result<void> check_header_work(NetworkKind network, std::uint32_t height, const BlockHeader& header) {
  const std::string block = "block header at height " + std::to_string(height);
  if (!meets_own_target(header)) return talvo::fail(block + " does not meet its own proof-of-work target");
  if (network == NetworkKind::Bitcoin &&
      !at_most(*target_from_bits(header.bits), mainnet_target_floor(height)))
    return talvo::fail(block + " claims bits " + bits_hex(header.bits) +
                       ", easier than the network's proof-of-work floor there");
  return {};
}

}  // namespace bitcoin
