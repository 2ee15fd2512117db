/*
 * Builds chains of checkpoints, either from a whole list or by pushing one block at a time, and
 * checks that both ways give an empty result when heights do not rise. Also checks that an
 * extended chain keeps using the nodes it grew from, and that Bitcoin and Signet start from
 * different blocks.
 */
#include "chain/checkpoint.h"

#include <gtest/gtest.h>

#include "bitcoin/transaction.h"
#include "chain/genesis.h"

namespace chain {
namespace {

// The height fills three bytes, lowest first, so heights below 2^24 never collide: 299 999
// (0x0493DF) becomes DF, 93, 04. A different tag gives a competing block at the same height.
BlockId block(std::uint32_t height, std::uint8_t tag = 1) {
  BlockId b{height, {}};
  b.hash[0] = tag;
  b.hash[1] = static_cast<std::uint8_t>(height);
  b.hash[2] = static_cast<std::uint8_t>(height >> 8);
  b.hash[3] = static_cast<std::uint8_t>(height >> 16);
  return b;
}

TEST(CheckPoint, HeightsMustRise) {
  auto cp = CheckPoint::from_blocks({block(0), block(3), block(7)});
  ASSERT_TRUE(cp);
  EXPECT_EQ(cp->height(), 7u);
  EXPECT_EQ(cp->get(3), block(3));
  EXPECT_FALSE(cp->get(4));
  EXPECT_EQ(cp->blocks_descending(), (std::vector<BlockId>{block(7), block(3), block(0)}));
  // An equal height is refused too, not just a lower one.
  EXPECT_FALSE(cp->push(block(7)));
  EXPECT_FALSE(CheckPoint::from_blocks({block(2), block(1)}));
  EXPECT_FALSE(CheckPoint::from_blocks({}));
}

TEST(CheckPoint, ExtendingSharesTheOlderNodes) {
  CheckPoint base(block(0));
  auto a = base.push(block(1));
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->prev()->same_node(base));
  EXPECT_FALSE(base.prev());
}

TEST(CheckPoint, ALongChainIsReleasedWithoutDeepRecursion) {
  std::optional<CheckPoint> tip(CheckPoint(block(0)));
  for (std::uint32_t h = 1; h < 300'000; ++h) tip = *tip->push(block(h));
  auto middle = tip->get(150'000);
  EXPECT_TRUE(middle);
  tip.reset();  // would overflow the stack with a recursive destructor
}

TEST(Genesis, NetworksHaveTheirOwnGenesisBlocks) {
  EXPECT_EQ(bitcoin::txid_to_hex(genesis_block(bitcoin::NetworkKind::Bitcoin).hash),
            "000000000019d6689c085ae165831e934ff763ae46a2a6c172b3f1b60a8ce26f");
  EXPECT_EQ(bitcoin::txid_to_hex(genesis_block(bitcoin::NetworkKind::Signet).hash),
            "00000008819873e925422c1ff0f99f7cc9bbb232af63a077a480a3633bee1ef6");
  EXPECT_EQ(genesis_block(bitcoin::NetworkKind::Signet).height, 0u);
}

}  // namespace
}  // namespace chain
