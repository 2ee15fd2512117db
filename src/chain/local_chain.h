// The wallet's view of the block chain: a sparse list of checkpoints rooted
// at the network's genesis block. It only learns blocks from updates, which
// must connect to what it already holds; a disagreement above the point where
// both agree is a reorganisation and the update's blocks win.
#pragma once

#include <map>
#include <optional>

#include "chain/checkpoint.h"
#include "platform/result.h"

namespace chain {

// The chain that results from laying `update` over `original`. The update
// must share a block with the original (the genesis block at the least), and
// every original block between that point and the update's next block above
// it must be confirmed or replaced by the update, or the result would be
// ambiguous. Otherwise fails with "introduced chain cannot connect with the
// original chain, try include height " + the height the update should add.
talvo::Result<CheckPoint> merge_chains(const CheckPoint& original, const CheckPoint& update);

class LocalChain {
 public:
  explicit LocalChain(BlockId genesis);

  const CheckPoint& tip() const { return tip_; }
  BlockId genesis() const { return {0, blocks_.begin()->second}; }
  // Whether this exact block (height and hash) is part of the chain.
  bool contains(const BlockId& block) const;

  // The chain after the update, this one unchanged; see merge_chains.
  talvo::Result<LocalChain> merged_with(const CheckPoint& update) const;

 private:
  explicit LocalChain(CheckPoint tip);
  CheckPoint tip_;
  std::map<std::uint32_t, bitcoin::Hash256> blocks_;  // lookup by height
};

}  // namespace chain
