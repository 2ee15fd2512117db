// The wallet's scripts: what is watched before and after a reveal, which
// index is handed out next, and what counts as used.
#include "chain/keychain_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "named_transactions.h"

namespace chain {
namespace {

using namespace chain::testing;

KeychainIndex index_with_lookahead(std::uint32_t lookahead) {
  return KeychainIndex(script_source(EXT), script_source(INT), {.lookahead = lookahead});
}

// Which indexes of the receive keychain are recognised after revealing up to
// `revealed` (none when unset): the revealed ones and a lookahead of 5.
TEST(KeychainIndex, WatchesTheRevealedScriptsAndTheLookaheadBeyondThem) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> revealed;
    std::uint32_t last_watched;
  };
  const Case cases[] = {
      {"nothing revealed", std::nullopt, 4},
      {"index 0 revealed", 0, 5},
      {"index 10 revealed", 10, 15},
  };
  for (const Case& c : cases) {
    KeychainIndex index = index_with_lookahead(5);
    if (c.revealed) index.reveal_to(EXT, *c.revealed);
    EXPECT_EQ(index.last_revealed(EXT), c.revealed) << c.name;
    EXPECT_EQ(index.lookup(wallet_script(EXT, c.last_watched)), (IndexedScript{EXT, c.last_watched}))
        << c.name;
    EXPECT_EQ(index.lookup(wallet_script(EXT, c.last_watched + 1)), std::nullopt) << c.name;
    // The other keychain is untouched by a reveal on this one.
    EXPECT_EQ(index.lookup(wallet_script(INT, 4)), (IndexedScript{INT, 4})) << c.name;
    EXPECT_EQ(index.lookup(wallet_script(INT, 5)), std::nullopt) << c.name;
  }
}

TEST(KeychainIndex, RevealingBackwardsChangesNothing) {
  KeychainIndex index = index_with_lookahead(5);
  index.reveal_to(EXT, 10);
  index.reveal_to(EXT, 3);
  EXPECT_EQ(index.last_revealed(EXT), 10u);
  EXPECT_EQ(index.next_index(EXT), 11u);
}

TEST(KeychainIndex, NextUnusedIsTheLowestRevealedIndexNotPaidYet) {
  KeychainIndex index = index_with_lookahead(5);
  EXPECT_EQ(index.next_unused(EXT).first, 0u);  // reveals index 0
  index.reveal_to(EXT, 3);
  index.mark_used(wallet_script(EXT, 0));
  index.mark_used(wallet_script(EXT, 2));
  EXPECT_EQ(index.next_unused(EXT), (std::pair{1u, wallet_script(EXT, 1)}));
  index.mark_used(wallet_script(EXT, 1));
  index.mark_used(wallet_script(EXT, 3));
  // Every revealed index is used: the next one is revealed.
  EXPECT_EQ(index.next_unused(EXT).first, 4u);
  EXPECT_EQ(index.last_revealed(EXT), 4u);
}

TEST(KeychainIndex, PaymentsToTheLookaheadCountAsUsedWithoutRevealing) {
  KeychainIndex index = index_with_lookahead(5);
  index.mark_used(wallet_script(INT, 3));
  index.mark_used(foreign_script("someone"));  // not ours: ignored
  EXPECT_TRUE(index.is_used(INT, 3));
  EXPECT_FALSE(index.is_used(INT, 2));
  EXPECT_FALSE(index.is_used(EXT, 3));
  EXPECT_EQ(index.last_used(INT), 3u);
  EXPECT_EQ(index.last_used(EXT), std::nullopt);
  EXPECT_EQ(index.last_revealed(INT), std::nullopt);
  // A lower index paid later leaves the highest used one in place.
  index.mark_used(wallet_script(INT, 1));
  EXPECT_EQ(index.last_used(INT), 3u);
}

TEST(KeychainIndex, ScriptsAreDerivedOncePerIndex) {
  int derived = 0;
  KeychainIndex index(
      [&](std::uint32_t i) {
        ++derived;
        return wallet_script(EXT, i);
      },
      script_source(INT), {.lookahead = 5});
  EXPECT_EQ(derived, 5);
  index.reveal_to(EXT, 2);  // watched now up to 7
  EXPECT_EQ(derived, 8);
  index.reveal_next(EXT);
  index.reveal_to(EXT, 1);
  EXPECT_EQ(derived, 9);
  ASSERT_NE(index.script_at(EXT, 8), nullptr);
  EXPECT_EQ(*index.script_at(EXT, 8), wallet_script(EXT, 8));
  EXPECT_EQ(index.script_at(EXT, 9), nullptr);
}

// Scripts a scan already derived are taken as they are: revealing up to a
// used index derives only the lookahead past what the scan brought.
TEST(KeychainIndex, RevealTakesTheScriptsAlreadyDerived) {
  int derived_here = 0;
  const ScriptSource counting = [&](std::uint32_t i) {
    ++derived_here;
    return wallet_script(EXT, i);
  };
  std::vector<bitcoin::Bytes> from_scan;
  for (std::uint32_t i = 0; i < 40; ++i) from_scan.push_back(wallet_script(EXT, i));
  KeychainIndex index(counting, script_source(INT), {.lookahead = 5});
  derived_here = 0;
  index.reveal_to(EXT, 36, &from_scan);
  EXPECT_EQ(derived_here, 2) << "indexes 40 and 41 only";
  EXPECT_EQ(index.lookup(wallet_script(EXT, 41)), (IndexedScript{EXT, 41}));
  EXPECT_EQ(index.lookup(wallet_script(EXT, 20)), (IndexedScript{EXT, 20}));
  EXPECT_EQ(index.lookup(wallet_script(EXT, 42)), std::nullopt);
}

}  // namespace
}  // namespace chain
