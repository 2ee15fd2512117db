/*
 * Merges an update chain into an original chain and compares either the whole resulting chain or
 * the exact error text. The table drives merge_chains directly, while the last test goes through
 * LocalChain and looks at which nodes the results share. Blocks are equal only when both height
 * and name agree, so a primed name such as B' stands for a competitor of B at the same height.
 */
#include "chain/local_chain.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "chain_builders.h"

namespace chain {
namespace {

using testing::block;
using Blocks = std::vector<std::pair<std::uint32_t, std::string>>;

// Adds no genesis block, so an update may start anywhere, as in {{5, "A"}, {9, "B"}}. The result
// is dereferenced unchecked: the list must be non-empty and its heights must rise.
CheckPoint chain_of(const Blocks& blocks) {
  std::vector<BlockId> ids;
  for (const auto& [height, name] : blocks) ids.push_back(block(height, name));
  return *CheckPoint::from_blocks(ids);
}

// An empty error means the merge must succeed; otherwise expected is ignored and stays empty.
struct MergeCase {
  const char* name;
  Blocks original;
  Blocks update;
  Blocks expected;         // when the merge succeeds
  std::string error = {};  // when it fails
};

// Diagrams: heights across, block names in the cells.
TEST(LocalChain, MergeCases) {
  // The cases share one rule: above the highest block both chains agree on, the update must settle
  // what happens to the original blocks. Naming the first of them settles it: in the skipping
  // reorg, C' at 3 displaces C, and D at 4 falls with it although the update has nothing at 4.
  // With C at 3 left unnamed, B' at 2 and D' at 4 do not tell whether C still stands, so the error
  // asks for height 3.
  const MergeCase cases[] = {
      // 0 1 2 3
      // G A
      // G A B C  -> extends the tip
      {"extend the tip",
       {{0, "G"}, {1, "A"}},
       {{0, "G"}, {1, "A"}, {2, "B"}, {3, "C"}},
       {{0, "G"}, {1, "A"}, {2, "B"}, {3, "C"}}},
      {"update from the known tip only",
       {{0, "G"}, {5, "A"}},
       {{5, "A"}, {9, "B"}},
       {{0, "G"}, {5, "A"}, {9, "B"}}},
      {"same chain changes nothing", {{0, "G"}, {1, "A"}}, {{0, "G"}, {1, "A"}}, {{0, "G"}, {1, "A"}}},
      {"an older block below an agreeing tip",
       {{0, "G"}, {5, "A"}, {7, "B"}},
       {{3, "X"}, {5, "A"}},
       {{0, "G"}, {3, "X"}, {5, "A"}, {7, "B"}}},
      // 0 1 2 3 4 5
      // G         A
      // G     X       -> does A build on X? the update must name height 5
      {"an older block without the tip above it",
       {{0, "G"}, {5, "A"}},
       {{0, "G"}, {3, "X"}},
       {},
       "introduced chain cannot connect with the original chain, try include height 5"},
      // 0 1 2  3
      // G A B  C
      // G A B' C' D'  -> a reorganisation from height 2
      {"reorg replaces blocks above the fork",
       {{0, "G"}, {1, "A"}, {2, "B"}, {3, "C"}},
       {{0, "G"}, {1, "A"}, {2, "B'"}, {3, "C'"}, {4, "D'"}},
       {{0, "G"}, {1, "A"}, {2, "B'"}, {3, "C'"}, {4, "D'"}}},
      {"reorg removes original blocks the update skips",
       {{0, "G"}, {1, "A"}, {3, "C"}, {4, "D"}},
       {{0, "G"}, {1, "A"}, {2, "B'"}, {3, "C'"}, {5, "E'"}},
       {{0, "G"}, {1, "A"}, {2, "B'"}, {3, "C'"}, {5, "E'"}}},
      {"reorg that leaves an original block unnamed",
       {{0, "G"}, {1, "A"}, {3, "C"}},
       {{0, "G"}, {1, "A"}, {2, "B'"}, {4, "D'"}},
       {},
       "introduced chain cannot connect with the original chain, try include height 3"},
      {"reorg at the tip only",
       {{0, "G"}, {1, "A"}, {2, "B"}},
       {{1, "A"}, {2, "B'"}},
       {{0, "G"}, {1, "A"}, {2, "B'"}}},
      // 0 1 2
      // G A
      //       X   -> nothing in common
      {"no point of agreement",
       {{0, "G"}, {1, "A"}},
       {{2, "X"}},
       {},
       "introduced chain cannot connect with the original chain, try include height 1"},
      {"another network's genesis",
       {{0, "G"}},
       {{0, "other G"}, {1, "X"}},
       {},
       "introduced chain cannot connect with the original chain, try include height 0"},
      {"a new genesis below a point of agreement",
       {{0, "G"}, {1, "A"}},
       {{0, "other G"}, {1, "A"}},
       {},
       "update disagrees with the genesis block"},
      // 0 1 2 3
      // G A B
      // G     C'  -> is B still valid? the update must say
      {"ambiguous: original block between agreement and update",
       {{0, "G"}, {1, "A"}, {2, "B"}},
       {{0, "G"}, {3, "C"}},
       {},
       "introduced chain cannot connect with the original chain, try include height 1"},
  };
  for (const auto& c : cases) {
    LocalChain local(block(0, "G"));
    // The original is itself grown by a merge from a bare genesis block, so each original list has
    // to begin with {0, "G"}.
    auto original = merge_chains(local.tip(), chain_of(c.original));
    ASSERT_TRUE(original) << c.name << ": " << original.error().message;
    auto merged = merge_chains(*original, chain_of(c.update));
    if (!c.error.empty()) {
      ASSERT_FALSE(merged) << c.name;
      EXPECT_EQ(merged.error().message, c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(merged) << c.name << ": " << merged.error().message;
    EXPECT_EQ(*merged, chain_of(c.expected)) << c.name;
  }
}

// A merge returns a new chain and leaves its source as it was, so holders of the old one are
// unaffected.
TEST(LocalChain, MergeKeepsTheOriginalUntouchedAndSharesUnchangedBlocks) {
  LocalChain local(block(0, "G"));
  auto grown = local.merged_with(chain_of({{0, "G"}, {1, "A"}, {2, "B"}}));
  ASSERT_TRUE(grown);
  EXPECT_EQ(local.tip().height(), 0u);
  EXPECT_TRUE(grown->contains(block(2, "B")));
  EXPECT_FALSE(grown->contains(block(2, "B'")));

  auto reorged = grown->merged_with(chain_of({{1, "A"}, {2, "B'"}}));
  ASSERT_TRUE(reorged);
  // Compares node identity, not content: the update brought its own node for A, yet the result
  // must keep the original's, because nothing at or below height 1 changed.
  EXPECT_TRUE(reorged->tip().prev()->same_node(*grown->tip().prev()));
  EXPECT_TRUE(reorged->contains(block(2, "B'")));
  EXPECT_FALSE(reorged->contains(block(2, "B")));
}

}  // namespace
}  // namespace chain
