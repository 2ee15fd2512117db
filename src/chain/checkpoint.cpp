/*
 * Keeps a chain of blocks as nodes linked from the tip downwards, where several checkpoints can
 * share the same older nodes. push leaves its own checkpoint unchanged and returns a new tip
 * linked to it, and it accepts only greater heights, so heights strictly fall along the links.
 */
#include "chain/checkpoint.h"

#include <string>

namespace chain {

CheckPoint::Node::~Node() {
  // Unlink nodes owned only by this one before they die, so destruction does
  // not recurse once per block.
  std::shared_ptr<Node> next = std::move(prev);
  while (next && next.use_count() == 1) {
    // Detaching the rest first leaves the dying node nothing to unlink. A node with another owner
    // ends the loop, its links untouched.
    std::shared_ptr<Node> after = std::move(next->prev);
    next = std::move(after);
  }
}

CheckPoint::CheckPoint(BlockId block) : node_(std::make_shared<Node>(block, nullptr)) {}

talvo::Result<CheckPoint> CheckPoint::from_blocks(const std::vector<BlockId>& ascending) {
  if (ascending.empty()) return talvo::fail("a chain needs at least one block");
  CheckPoint tip(ascending.front());
  for (std::size_t i = 1; i < ascending.size(); ++i) {
    auto next = tip.push(ascending[i]);
    if (!next) return next;
    tip = std::move(*next);
  }
  return tip;
}

talvo::Result<CheckPoint> CheckPoint::push(BlockId block) const {
  if (block.height <= height())
    return talvo::fail("block height " + std::to_string(block.height) + " is not above the chain tip at " +
                       std::to_string(height()));
  return CheckPoint(std::make_shared<Node>(block, node_));
}

std::optional<CheckPoint> CheckPoint::prev() const {
  if (!node_->prev) return std::nullopt;
  return CheckPoint(node_->prev);
}

std::optional<BlockId> CheckPoint::get(std::uint32_t height) const {
  for (const Node* n = node_.get(); n != nullptr; n = n->prev.get()) {
    if (n->block.height == height) return n->block;
    // Heights may have gaps: with blocks 5, 3 and 1, a search for 4 ends at 3.
    if (n->block.height < height) break;
  }
  return std::nullopt;
}

std::vector<BlockId> CheckPoint::blocks_descending() const {
  std::vector<BlockId> out;
  for (const Node* n = node_.get(); n != nullptr; n = n->prev.get()) out.push_back(n->block);
  return out;
}

}  // namespace chain
