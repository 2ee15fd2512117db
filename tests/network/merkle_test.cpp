// Folding a merkle branch to a block's merkle root.
#include "network/confirmation_proofs.h"

#include <gtest/gtest.h>

#include "bitcoin/hash.h"
#include "bitcoin/transaction.h"

namespace network {
namespace {

// Mainnet block 100000: four transactions and its published merkle root.
const char* const BLOCK_100000_TXIDS[] = {
    "8c14f0db3df150123e6f3dbbf30f8b955a8249b62ac1d1ff16284aefa3d06d87",
    "fff2525b8931402dd09222c50775608f75787bd2b87e56995a7bdd30f79702c4",
    "6359f0868171b1d194cbee1af2f16ea598ae8fad666d9b012c8ed2b79a236ec4",
    "e9a66845e05d5abc0ad04ec80f774a7e585c6e8db975962d069a522137b80c1d",
};
const char* const BLOCK_100000_ROOT = "f3e94742aca4b5ef85488dc37c06c3282295ffec960994b2c0d5ac2a25a95766";

// Dereferences the parse result unchecked, so pass only well-formed txids such as the constants
// above.
bitcoin::Hash256 id(const char* hex) { return *bitcoin::txid_from_hex(hex); }

// Parent of two nodes: double SHA-256 over the left hash's bytes followed by the right's. Swapping
// the arguments gives a different parent, which is what makes a leaf's position matter.
bitcoin::Hash256 pair_hash(const bitcoin::Hash256& left, const bitcoin::Hash256& right) {
  bitcoin::Bytes joined(left.begin(), left.end());
  joined.insert(joined.end(), right.begin(), right.end());
  return bitcoin::sha256d(joined);
}

TEST(MerkleBranch, EveryLeafOfBlock100000FoldsToItsRoot) {
  bitcoin::Hash256 leaves[4];
  for (int i = 0; i < 4; ++i) leaves[i] = id(BLOCK_100000_TXIDS[i]);
  const bitcoin::Hash256 left = pair_hash(leaves[0], leaves[1]);
  const bitcoin::Hash256 right = pair_hash(leaves[2], leaves[3]);
  for (unsigned pos = 0; pos < 4; ++pos) {
    // The sibling at the leaf level differs in the lowest bit of the position, and the next level
    // up needs the parent of the other pair. Leaf 2 gets leaf 3 (2 ^ 1), then left, the parent of
    // leaves 0 and 1.
    const std::vector<std::string> branch = {bitcoin::txid_to_hex(leaves[pos ^ 1]),
                                             bitcoin::txid_to_hex(pos < 2 ? right : left)};
    auto root = merkle_root_from_branch(leaves[pos], branch, pos);
    ASSERT_TRUE(root);
    EXPECT_EQ(bitcoin::txid_to_hex(*root), BLOCK_100000_ROOT) << "leaf " << pos;
  }
}

TEST(MerkleBranch, WrongPositionOrSiblingDoesNotFold) {
  const auto leaf = id(BLOCK_100000_TXIDS[0]);
  const auto right = pair_hash(id(BLOCK_100000_TXIDS[2]), id(BLOCK_100000_TXIDS[3]));
  const std::vector<std::string> branch = {BLOCK_100000_TXIDS[1], bitcoin::txid_to_hex(right)};
  // Position 1 still fits a branch of two hashes, so a root comes back, but the leaf is hashed as
  // the right child and the result differs.
  EXPECT_NE(bitcoin::txid_to_hex(*merkle_root_from_branch(leaf, branch, 1)), BLOCK_100000_ROOT);
  EXPECT_FALSE(merkle_root_from_branch(leaf, branch, 4)) << "position beyond a tree of depth 2";
  // Position 0 fits a branch of one entry, so it is the entry, not being a hash in hex, that gets
  // this refused.
  EXPECT_FALSE(merkle_root_from_branch(leaf, {"zz"}, 0));
}

TEST(MerkleBranch, SingleTransactionBlockIsItsOwnRoot) {
  const auto leaf = id(BLOCK_100000_TXIDS[0]);
  EXPECT_EQ(*merkle_root_from_branch(leaf, {}, 0), leaf);
  // With no siblings there is only position 0, where the leaf itself is the root.
  EXPECT_FALSE(merkle_root_from_branch(leaf, {}, 1));
}

}  // namespace
}  // namespace network
