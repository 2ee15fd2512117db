/*
 * Checks that transactions and block headers survive parsing and serializing byte for byte, and
 * that ids, weights and target checks follow from those bytes. Two complete transactions serve as
 * fixtures, one without witness data and one with a witness input. The table of malformed inputs
 * cuts and splices the coinbase text by position, so replacing that fixture means checking those
 * offsets again.
 */
#include "bitcoin/transaction.h"

#include <gtest/gtest.h>

#include <string>

#include "bitcoin/block_header.h"
#include "bitcoin/hash.h"

namespace bitcoin {
namespace {

Bytes hex(std::string_view text) { return *from_hex(text); }

// The coinbase of the mainnet genesis block: its txid is that block's merkle root.
const char* GENESIS_COINBASE =
    "01000000010000000000000000000000000000000000000000000000000000000000000000ffffffff4d04ffff"
    "001d0104455468652054696d65732030332f4a616e2f32303039204368616e63656c6c6f72206f6e206272696e"
    "6b206f66207365636f6e64206261696c6f757420666f722062616e6b73ffffffff0100f2052a01000000434104"
    "678afdb0fe5548271967f1a67130b7105cd6a828e03909a67962e0ea1f61deb649f6bc3f4cef38c4f35504e51e"
    "c112de5c384df7ba0b8d578a4c702b6bf11d5fac00000000";

// The signed transaction of the BIP143 native P2WPKH example (one legacy and
// one witness input).
const char* BIP143_SIGNED =
    "01000000000102fff7f7881a8099afa6940d42d1e7f6362bec38171ea3edf433541db4e4ad969f00000000494830"
    "450221008b9d1dc26ba6a9cb62127b02742fa9d754cd3bebf337f7a55d114c8e5cdd30be022040529b194ba3f928"
    "1a99f2b1c0a19c0489bc22ede944ccf4ecbab4cc618ef3ed01eeffffffef51e1b804cc89d182d279655c3aa89e81"
    "5b1b309fe287d9b2b55d57b90ec68a0100000000ffffffff02202cb206000000001976a9148280b37df378db99f6"
    "6f85c95a783a76ac7a6d5988ac9093510d000000001976a9143bde42dbee7e4dbe6a21b2d50ce2f0167faa815988"
    "ac000247304402203609e17b84f6a7d30c80bfa610b5b4542f32a8a0d5447a12fb1366d7f01cc44a0220573a954c"
    "4518331561406f90300e8f3358f51928d43c212a8caed02de67eebee0121025476c2e83188368da1ff3e292e7aca"
    "fcdb3566bb0ad253f62fc70f07aeee635711000000";

TEST(Transaction, GenesisCoinbaseRoundTripsAndHashesToTheMerkleRoot) {
  const Bytes raw = hex(GENESIS_COINBASE);
  auto tx = parse_transaction(raw);
  ASSERT_TRUE(tx) << tx.error().message;
  EXPECT_TRUE(is_coinbase(*tx));
  EXPECT_FALSE(has_witness(*tx));
  // 50 BTC at 100,000,000 satoshis each.
  EXPECT_EQ(tx->outputs.at(0).value, 5'000'000'000u);
  EXPECT_EQ(serialize_transaction(*tx), raw);
  EXPECT_EQ(txid_to_hex(compute_txid(*tx)),
            "4a5e1e4baab89f3a32518a88c31bc87f618f76673e2cc77ab2127b7afdeda33b");
  // With no witness data the full and stripped encodings are the same bytes. The two ids therefore
  // coincide, and the weight is exactly four times the size.
  EXPECT_EQ(compute_wtxid(*tx), compute_txid(*tx));
  EXPECT_EQ(transaction_weight(*tx), 4 * raw.size());
}

TEST(Transaction, WitnessTransactionRoundTripsAndWeighsStrippedBytesThreeTimesMore) {
  const Bytes raw = hex(BIP143_SIGNED);
  auto tx = parse_transaction(raw);
  ASSERT_TRUE(tx) << tx.error().message;
  ASSERT_EQ(tx->inputs.size(), 2u);
  // The legacy input has an empty stack, which still takes one byte, a count of zero, in the
  // witness section.
  EXPECT_TRUE(tx->inputs[0].witness.empty());
  ASSERT_EQ(tx->inputs[1].witness.size(), 2u);
  // Integers are little-endian in the raw bytes: eeffffff reads as 0xffffffee, and the closing
  // 11000000 as 17.
  EXPECT_EQ(tx->inputs[0].sequence, 0xffffffeeu);
  EXPECT_EQ(tx->lock_time, 17u);
  EXPECT_EQ(serialize_transaction(*tx), raw);

  const Bytes stripped = serialize_transaction(*tx, WitnessEncoding::Omit);
  // Marker, flag and the witness section (1 + 1 + 1 + 1+71 + 1+33 for the two
  // stacks) are all that differ.
  EXPECT_EQ(raw.size() - stripped.size(), 2u + 1u + 1u + 72u + 34u);
  // Stripped bytes count four times, three here and once more inside raw, while witness bytes
  // count once. For this transaction that is 3 × 233 + 343 = 1042.
  EXPECT_EQ(transaction_weight(*tx), 3 * stripped.size() + raw.size());
  // Adding 3 before the division rounds up: (1042 + 3) / 4 gives 261, where plain division would
  // give 260.
  EXPECT_EQ(transaction_vsize(*tx), (transaction_weight(*tx) + 3) / 4);
  // The txid leaves the witness out, so witness signatures do not affect it; the wtxid covers them
  // and differs.
  EXPECT_EQ(compute_txid(*tx), sha256d(stripped));
  EXPECT_NE(compute_wtxid(*tx), compute_txid(*tx));

  // The stripped form is a valid transaction by itself and must keep the same txid.
  auto reparsed = parse_transaction(stripped);
  ASSERT_TRUE(reparsed);
  EXPECT_EQ(compute_txid(*reparsed), compute_txid(*tx));
}

// The message is compared in full, so a case pins which check refuses the input and not merely
// that it is refused.
struct MalformedCase {
  const char* name;
  std::string hex;
  const char* error;
};

TEST(Transaction, MalformedInputIsRefusedWithoutHugeAllocations) {
  const std::string coinbase = GENESIS_COINBASE;
  // The text is hex, two digits to a byte. In the output count case, feffffff7f is the prefix fe
  // and a little-endian 0x7fffffff, over two billion outputs with no data behind them. fd0100
  // spells 1 in three bytes where one would do. A zero byte in place of the input count is read as
  // the witness marker, so "0100000000" ends where the flag should be. The last case drops the
  // coinbase's version and lock time, 8 digits at each end, and wraps the rest in a witness
  // encoding whose only stack is empty.
  const MalformedCase cases[] = {
      {"empty", "", "transaction is truncated"},
      {"cut in the middle", coinbase.substr(0, 100), "transaction is truncated"},
      {"trailing byte", coinbase + "00", "transaction is followed by extra bytes"},
      {"input count of 2^64-1", "01000000ffffffffffffffffff", "transaction claims more inputs than it holds"},
      {"output count far beyond the data",
       coinbase.substr(0, coinbase.find("ffffffff0100f205") + 8) + "feffffff7f",
       "transaction claims more outputs than it holds"},
      {"non-minimal input count", "01000000fd0100", "transaction is truncated in its inputs"},
      {"unknown witness flag", "010000000002", "transaction has an unknown witness flag"},
      {"zero inputs without witness", "0100000000", "transaction is truncated"},
      {"witness marker with zero inputs", "01000000000100", "transaction has no inputs"},
      {"witness section without items",
       "010000000001" + coinbase.substr(8, coinbase.size() - 16) + "00" + "00000000",
       "transaction has an empty witness section"},
  };
  for (const auto& c : cases) {
    auto raw = from_hex(c.hex);
    // The hex must decode, so that the refusal below can only come from parse_transaction.
    ASSERT_TRUE(raw) << c.name;
    auto tx = parse_transaction(*raw);
    ASSERT_FALSE(tx) << c.name;
    EXPECT_EQ(tx.error().message, c.error) << c.name;
  }
}

TEST(Transaction, TxidHexIsByteReversed) {
  auto id = txid_from_hex("4a5e1e4baab89f3a32518a88c31bc87f618f76673e2cc77ab2127b7afdeda33b");
  ASSERT_TRUE(id);
  // The last pair of the text, 3b, becomes byte 0, and the first pair, 4a, becomes byte 31.
  EXPECT_EQ((*id)[0], 0x3b);
  EXPECT_EQ((*id)[31], 0x4a);
  // One text is too short for 32 bytes; the next has the right length but no hex digits.
  EXPECT_FALSE(txid_from_hex("4a5e"));
  EXPECT_FALSE(txid_from_hex(std::string(64, 'g')));
}

TEST(BlockHeader, GenesisHeadersHashToTheKnownBlockIds) {
  struct Case {
    const char* name;
    const char* header;
    const char* hash;
  } cases[] = {
      {"mainnet",
       "0100000000000000000000000000000000000000000000000000000000000000000000003ba3edfd7a7b12b27a"
       "c72c3e67768f617fc81bc3888a51323a9fb8aa4b1e5e4a29ab5f49ffff001d1dac2b7c",
       "000000000019d6689c085ae165831e934ff763ae46a2a6c172b3f1b60a8ce26f"},
      {"signet",
       "0100000000000000000000000000000000000000000000000000000000000000000000003ba3edfd7a7b12b27a"
       "c72c3e67768f617fc81bc3888a51323a9fb8aa4b1e5e4a008f4d5fae77031e8ad22203",
       "00000008819873e925422c1ff0f99f7cc9bbb232af63a077a480a3633bee1ef6"},
  };
  for (const auto& c : cases) {
    const Bytes raw = hex(c.header);
    auto header = parse_block_header(raw);
    ASSERT_TRUE(header) << c.name;
    EXPECT_EQ(txid_to_hex(block_hash(*header)), c.hash) << c.name;
    EXPECT_EQ(serialize_block_header(*header), raw) << c.name;
    EXPECT_TRUE(meets_own_target(*header)) << c.name;
    // Both blocks hold the same coinbase and so share a merkle root; their headers differ in time,
    // bits and nonce.
    EXPECT_EQ(txid_to_hex(header->merkle_root),
              "4a5e1e4baab89f3a32518a88c31bc87f618f76673e2cc77ab2127b7afdeda33b");

    BlockHeader harder = *header;
    // The bits are part of the hashed header, so the copy gets a new hash as well as a new target.
    // That target needs seven leading zero bytes.
    harder.bits = 0x1a00ffff;  // a far smaller target the hash does not meet
    EXPECT_FALSE(meets_own_target(harder)) << c.name;
  }
  // A header is exactly 80 bytes; one less or one more is refused.
  EXPECT_FALSE(parse_block_header(Bytes(79)));
  EXPECT_FALSE(parse_block_header(Bytes(81)));
}

}  // namespace
}  // namespace bitcoin
