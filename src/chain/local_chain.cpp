#include "chain/local_chain.h"

#include <string>
#include <vector>

namespace chain {

namespace {

talvo::Result<CheckPoint> cannot_connect(std::uint32_t height) {
  return talvo::fail("introduced chain cannot connect with the original chain, try include height " +
                     std::to_string(height));
}

// Height -> new hash, or nullopt for a block that the update removes.
using ChainChanges = std::map<std::uint32_t, std::optional<bitcoin::Hash256>>;

CheckPoint apply_changes(const CheckPoint& original, const ChainChanges& changes) {
  const std::uint32_t lowest_change = changes.begin()->first;
  // Everything below the lowest change is kept as shared nodes.
  std::optional<CheckPoint> base;
  std::vector<BlockId> above;  // original blocks at or above the lowest change, descending
  for (std::optional<CheckPoint> cp = original; cp; cp = cp->prev()) {
    if (cp->height() < lowest_change) {
      base = cp;
      break;
    }
    above.push_back(cp->block_id());
  }
  std::map<std::uint32_t, bitcoin::Hash256> merged;
  for (const BlockId& b : above) merged[b.height] = b.hash;
  for (const auto& [height, hash] : changes) {
    if (hash) {
      merged[height] = *hash;
    } else {
      merged.erase(height);
    }
  }
  // The genesis block never changes (merge_chains refuses that), so the
  // lowest change is above it and `base` exists.
  CheckPoint tip = *base;
  for (const auto& [height, hash] : merged) tip = *tip.push({height, hash});
  return tip;
}

}  // namespace

talvo::Result<CheckPoint> merge_chains(const CheckPoint& original, const CheckPoint& update) {
  ChainChanges changes;
  std::optional<CheckPoint> orig = original;
  std::optional<CheckPoint> upd = update;
  std::optional<CheckPoint> prev_orig;
  std::optional<CheckPoint> prev_upd;
  bool prev_orig_was_invalidated = false;
  bool agreement_found = false;
  std::vector<std::uint32_t> potentially_invalidated;

  // Walk both chains from their tips downwards, in step by height.
  while (orig || upd) {
    if (upd && (!orig || upd->height() > orig->height())) {
      // A block the original does not have at this height.
      changes[upd->height()] = upd->hash();
      prev_upd = upd;
      upd = upd->prev();
    } else if (orig && (!upd || orig->height() > upd->height())) {
      // An original block the update says nothing about: it stays unless an
      // invalidation below removes it.
      potentially_invalidated.push_back(orig->height());
      prev_orig_was_invalidated = false;
      prev_orig = orig;
      orig = orig->prev();
      if (!upd) break;
    } else if (orig->hash() == upd->hash()) {
      // A point of agreement. The original block just above it must have been
      // replaced, or the update did not reach it and we cannot tell whether
      // it still stands.
      if (!prev_orig_was_invalidated && !agreement_found && prev_orig && prev_upd)
        return cannot_connect(prev_orig->height());
      agreement_found = true;
      prev_orig_was_invalidated = false;
      potentially_invalidated.clear();
      if (orig->same_node(*upd)) break;  // the rest is shared
      prev_orig = orig;
      prev_upd = upd;
      orig = orig->prev();
      upd = upd->prev();
    } else {
      // Same height, different block: a reorganisation. The update's block
      // replaces it and every original block above it that it did not name.
      changes[upd->height()] = upd->hash();
      for (std::uint32_t h : potentially_invalidated) changes[h] = std::nullopt;
      potentially_invalidated.clear();
      prev_orig_was_invalidated = true;
      prev_orig = orig;
      prev_upd = upd;
      orig = orig->prev();
      upd = upd->prev();
    }
  }

  if (!agreement_found) {
    return cannot_connect(!prev_orig_was_invalidated && prev_orig ? prev_orig->height() : 0);
  }
  if (changes.empty()) return original;
  // A different genesis block means a server of another network.
  if (changes.begin()->first == 0) return talvo::fail("update disagrees with the genesis block");
  return apply_changes(original, changes);
}

LocalChain::LocalChain(BlockId genesis) : LocalChain(CheckPoint(genesis)) {}

LocalChain::LocalChain(CheckPoint tip) : tip_(std::move(tip)) {
  for (const BlockId& b : tip_.blocks_descending()) blocks_.emplace(b.height, b.hash);
}

bool LocalChain::contains(const BlockId& block) const {
  auto it = blocks_.find(block.height);
  return it != blocks_.end() && it->second == block.hash;
}

talvo::Result<LocalChain> LocalChain::merged_with(const CheckPoint& update) const {
  auto merged = merge_chains(tip_, update);
  if (!merged) return std::unexpected(merged.error());
  return LocalChain(std::move(*merged));
}

}  // namespace chain
