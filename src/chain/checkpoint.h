// CheckPoint: an immutable, shared, singly linked list of blocks, newest at
// the head, heights strictly falling towards the root. Copies share nodes, so
// extending a chain never copies it; values can be handed between threads.
// Nodes are released iteratively, so a chain of a million blocks does not
// overflow the stack when its last handle goes away.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "chain/types.h"
#include "platform/result.h"

namespace chain {

class CheckPoint {
 public:
  explicit CheckPoint(BlockId block);

  // Blocks in strictly rising height order; fails on an empty list or a
  // height that does not rise.
  static talvo::Result<CheckPoint> from_blocks(const std::vector<BlockId>& ascending);

  // A new head above this one; fails when block.height is not higher.
  talvo::Result<CheckPoint> push(BlockId block) const;

  BlockId block_id() const { return node_->block; }
  std::uint32_t height() const { return node_->block.height; }
  const bitcoin::Hash256& hash() const { return node_->block.hash; }
  std::optional<CheckPoint> prev() const;

  // The block at this height, searching from the head down.
  std::optional<BlockId> get(std::uint32_t height) const;
  // Every block, head first.
  std::vector<BlockId> blocks_descending() const;

  // The same node (not merely equal contents): lets a merge stop early.
  bool same_node(const CheckPoint& other) const { return node_ == other.node_; }
  friend bool operator==(const CheckPoint& a, const CheckPoint& b) {
    return a.blocks_descending() == b.blocks_descending();
  }

 private:
  struct Node {
    BlockId block;
    std::shared_ptr<Node> prev;
    Node(BlockId b, std::shared_ptr<Node> p) : block(b), prev(std::move(p)) {}
    ~Node();
  };
  explicit CheckPoint(std::shared_ptr<Node> node) : node_(std::move(node)) {}
  std::shared_ptr<Node> node_;  // never null
};

}  // namespace chain
