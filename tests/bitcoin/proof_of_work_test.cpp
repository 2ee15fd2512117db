// Proof-of-work rules for headers a server shows: real mainnet headers pass at
// their heights, a cheap header (bits 0x207fffff) passes only on Signet, and
// the mainnet floor follows the checkpoints.
#include "bitcoin/proof_of_work.h"

#include <gtest/gtest.h>

#include "bitcoin/transaction.h"

namespace bitcoin {
namespace {

BlockHeader header_from_hex(std::string_view text) { return *parse_block_header(*from_hex(text)); }

// Real mainnet blocks 0, 100 000 and 125 552.
const BlockHeader GENESIS = header_from_hex(
    "0100000000000000000000000000000000000000000000000000000000000000000000003ba3edfd7a7b12b27a"
    "c72c3e67768f617fc81bc3888a51323a9fb8aa4b1e5e4a29ab5f49ffff001d1dac2b7c");
const BlockHeader BLOCK_100000 = header_from_hex(
    "0100000050120119172a610421a6c3011dd330d9df07b63616c2cc1f1cd00200000000006657a9252aacd5c0b2"
    "940996ecff952228c3067cc38d4885efb5a4ac4247e9f337221b4d4c86041b0f2b5710");
const BlockHeader BLOCK_125552 = header_from_hex(
    "0100000081cd02ab7e569e8bcd9317e2fe99f2de44d49ab2b8851ba4a308000000000000e320b6c2fffc8d7504"
    "23db8b1eb942ae710e951ed797f7affc8892b0f1fc122bc7f5d74df2b9441a42a14695");

// A header whose hash meets the easiest target there is, as a test chain
// makes them: a few tries of the nonce.
BlockHeader cheap_header() {
  BlockHeader header;
  header.version = 0x20000000;
  header.bits = 0x207fffff;
  header.time = 1'700'000'000;
  while (!meets_own_target(header) && header.nonce < 1000) ++header.nonce;
  return header;
}

TEST(ProofOfWork, RealHeadersPassAndCheapOrUnminedOnesAreRefusedOnMainnet) {
  ASSERT_EQ(txid_to_hex(block_hash(BLOCK_100000)),
            "000000000003ba27aa200b1cecaad478d2b00432346c3f1f3986da1afd33e506");
  ASSERT_EQ(txid_to_hex(block_hash(BLOCK_125552)),
            "00000000000000001e8d6829a8a21adc5d38d0a473b144b6765798e61f98bd1d");
  BlockHeader unmined = BLOCK_100000;
  unmined.nonce += 1;  // same claimed target, hash no longer meets it

  struct Case {
    const char* name;
    NetworkKind network;
    std::uint32_t height;
    BlockHeader header;
    bool accepted;
    std::string_view message;
  } cases[] = {
      {"genesis", NetworkKind::Bitcoin, 0, GENESIS, true, ""},
      {"block 100000", NetworkKind::Bitcoin, 100'000, BLOCK_100000, true, ""},
      {"block 125552", NetworkKind::Bitcoin, 125'552, BLOCK_125552, true, ""},
      {"block 100000 claimed at 200000", NetworkKind::Bitcoin, 200'000, BLOCK_100000, false,
       "block header at height 200000 claims bits 0x1b04864c, easier than the network's proof-of-work floor "
       "there"},
      {"block 125552 claimed past the recent checkpoint", NetworkKind::Bitcoin, 850'000, BLOCK_125552, false,
       "block header at height 850000 claims bits 0x1a44b9f2, easier than the network's proof-of-work floor "
       "there"},
      {"cheap header on mainnet", NetworkKind::Bitcoin, 5, cheap_header(), false,
       "block header at height 5 claims bits 0x207fffff, easier than the network's proof-of-work floor "
       "there"},
      {"cheap header on Signet", NetworkKind::Signet, 5, cheap_header(), true, ""},
      {"unmined header on mainnet", NetworkKind::Bitcoin, 100'000, unmined, false,
       "block header at height 100000 does not meet its own proof-of-work target"},
      {"unmined header on Signet", NetworkKind::Signet, 100'000, unmined, false,
       "block header at height 100000 does not meet its own proof-of-work target"},
  };
  for (const auto& c : cases) {
    const auto checked = check_header_work(c.network, c.height, c.header);
    EXPECT_EQ(checked.has_value(), c.accepted) << c.name;
    if (!checked) {
      EXPECT_EQ(checked.error().message, c.message) << c.name;
    }
  }
}

TEST(ProofOfWork, CompactTargetsDecodeOnlyWhenPositiveAndWithin256Bits) {
  struct Case {
    std::uint32_t bits;
    bool valid;
  } cases[] = {
      {0x1d00ffff, true},  {0x207fffff, true},  {0x2100ffff, true},  {0x21010000, false}, {0x220000ff, true},
      {0x22000100, false}, {0x23000001, false}, {0x1d800000, false}, {0x1d000000, false},
  };
  for (const auto& c : cases) EXPECT_EQ(target_from_bits(c.bits).has_value(), c.valid) << std::hex << c.bits;
  // 0x207fffff: 0x7fffff × 256^29, the top byte 0x7f.
  EXPECT_EQ((*target_from_bits(0x207fffff))[31], 0x7f);
  EXPECT_TRUE(meets_own_target(cheap_header()));
}

TEST(ProofOfWork, MainnetFloorIsTheLastCheckpointsTargetEasedFourfold) {
  const Uint256 recent = *target_from_bits(MAINNET_RECENT_CHECKPOINT.bits);
  EXPECT_EQ(MAINNET_RECENT_CHECKPOINT.height, 840'000u);
  EXPECT_EQ(MAINNET_RECENT_CHECKPOINT.bits, 0x17034219u);
  // 0x034219 × 4 = 0x0d0864: exactly at the floor, and one step easier.
  const Uint256 at_floor = *target_from_bits(0x170d0864);
  const Uint256 past_floor = *target_from_bits(0x170d0865);
  struct Case {
    std::uint32_t height;
    const Uint256& target;
    bool within;
  } cases[] = {
      {840'000, recent, true},
      {900'000, at_floor, true},
      {840'000, past_floor, false},
      {839'999, past_floor, true},  // the earlier era is easier
  };
  for (const auto& c : cases)
    EXPECT_EQ(at_most(c.target, mainnet_target_floor(c.height)), c.within) << c.height;
  // Before the first later checkpoint the floor is the proof-of-work limit.
  EXPECT_EQ(mainnet_target_floor(99'999), *target_from_bits(0x1d00ffff));
  EXPECT_FALSE(at_most(*target_from_bits(0x1d01ffff), mainnet_target_floor(0)));
}

}  // namespace
}  // namespace bitcoin
