// Shared pieces of the full scans; see scan_common.h.
#include "network/scan_common.h"

#include <algorithm>

#include "bitcoin/hash.h"
#include "bitcoin/transaction.h"
#include "chain/update.h"
#include "network/scan_options.h"

namespace network {

std::string script_hash_hex(bitcoin::ByteView script) {
  auto hash = bitcoin::sha256(script);
  std::reverse(hash.begin(), hash.end());
  return bitcoin::to_hex(hash);
}

std::vector<std::uint32_t> local_heights_to_check(const chain::CheckPoint& tip) {
  std::vector<std::uint32_t> heights;
  const auto blocks = tip.blocks_descending();
  for (std::size_t i = 0; i < blocks.size() && i < CHECKED_LOCAL_BLOCKS; ++i)
    heights.push_back(blocks[i].height);
  if (heights.back() != blocks.back().height) heights.push_back(blocks.back().height);
  std::reverse(heights.begin(), heights.end());
  return heights;
}

talvo::Result<void> ServerBlocks::add(std::uint32_t height, const bitcoin::Hash256& hash) {
  const auto [slot, inserted] = blocks_.emplace(height, hash);
  if (!inserted && slot->second != hash)
    return talvo::fail("server reported two different blocks at height " + std::to_string(height));
  return {};
}

talvo::Result<chain::CheckPoint> ServerBlocks::to_checkpoint() const {
  std::vector<chain::BlockId> ascending;
  for (const auto& [height, hash] : blocks_) ascending.push_back({height, hash});
  return chain::CheckPoint::from_blocks(ascending);
}

std::uint32_t KeychainWindow::wanted_end(std::uint32_t stop_gap, std::uint32_t group) const {
  const std::uint64_t needed = (last_used ? std::uint64_t{*last_used} + 1 : 0) + stop_gap;
  const std::uint64_t rounded = (needed + group - 1) / group * group;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(rounded, chain::MAX_KEYCHAIN_INDEX + 1ull));
}

}  // namespace network
