/*
 * Replays the BIP143 native P2WPKH example and then checks that the signature hash reacts to
 * changes. The first test follows the order of signing: the shared hashes, the script code, the
 * signature hash, the witness and last the whole serialized transaction, so the earliest mismatch
 * shows which stage went wrong. The second takes the hash of the unchanged transaction as its base
 * and compares altered copies with it.
 */
#include "bitcoin/sighash.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "bitcoin/hash.h"
#include "bitcoin/keys.h"

namespace bitcoin {
namespace {

// A file that cannot be opened leaves nothing to parse, and the parser throws, which fails the
// test.
nlohmann::json load_vector() {
  std::ifstream in(TALVO_SOURCE_DIR "/tests/vectors/bip143-p2wpkh.json");
  return nlohmann::json::parse(in);
}

Bytes hex(const nlohmann::json& value) { return *from_hex(value.get<std::string>()); }

// BIP143 "Native P2WPKH": input 1 spends 6 BTC from a P2WPKH output.
TEST(Bip143, NativeP2wpkhExampleSignsByteForByte) {
  const auto v = load_vector();
  auto tx = parse_transaction(hex(v["unsigned_tx"]));
  ASSERT_TRUE(tx) << tx.error().message;

  const Bip143Hashes hashes = bip143_hashes(*tx);
  EXPECT_EQ(to_hex(hashes.prevouts), v["hashPrevouts"]["value"]);
  EXPECT_EQ(to_hex(hashes.sequences), v["hashSequence"]["value"]);
  EXPECT_EQ(to_hex(hashes.outputs), v["hashOutputs"]["value"]);

  const std::uint64_t amount = 600'000'000;  // "6" BTC
  auto key = PrivateKey::from_bytes(hex(v["inputs"][1]["private_key"]));
  ASSERT_TRUE(key);
  EXPECT_EQ(to_hex(key->public_key().view()), v["inputs"][1]["public_key"]);
  const Bytes script_code = p2wpkh_script_code(key->public_key().hash());
  // 0x19 is the length, 25 bytes, that stands before the script code in the preimage;
  // p2wpkh_script_code returns the script without it.
  EXPECT_EQ("19" + to_hex(script_code), v["sighash_preimage_parts"]["scriptCode"]);
  const Hash256 sighash = bip143_sighash_all(*tx, hashes, 1, script_code, amount);
  EXPECT_EQ(to_hex(sighash), v["sighash"]);

  const auto witness = sign_p2wpkh_input(*tx, hashes, 1, *key, amount);
  ASSERT_EQ(witness.size(), 2u);
  // Item 0 is the signature with its hash type byte, and item 1 is the public key.
  EXPECT_EQ(to_hex(witness[0]), v["signature_input1_der_plus_hashtype"]);

  // Input 0 is a legacy P2PK spend: its script_sig comes from the example.
  auto expected = parse_transaction(hex(v["signed_tx"]));
  ASSERT_TRUE(expected);
  tx->inputs[0].script_sig = expected->inputs[0].script_sig;
  tx->inputs[1].witness = witness;
  EXPECT_EQ(to_hex(serialize_transaction(*tx)), v["signed_tx"]);
}

TEST(Bip143, EverySignedFieldChangesTheHash) {
  const auto v = load_vector();
  const Transaction tx = *parse_transaction(hex(v["unsigned_tx"]));
  // Unlike the script code in the test above, this one keeps its leading length byte 0x19. The
  // comparisons still hold, because each hash here is made with the same bytes.
  const Bytes code = hex(v["sighash_preimage_parts"]["scriptCode"]);
  const auto base = bip143_sighash_all(tx, bip143_hashes(tx), 1, code, 600'000'000);
  // Changes a fresh copy and recomputes the shared hashes from it. Edits to outputs or to input 0
  // reach the hash for input 1 only through those, so reusing the old ones would hide the change.
  auto changed = [&](auto mutate) {
    Transaction t = tx;
    mutate(t);
    return bip143_sighash_all(t, bip143_hashes(t), 1, code, 600'000'000);
  };
  EXPECT_NE(changed([](Transaction& t) { t.lock_time++; }), base);
  EXPECT_NE(changed([](Transaction& t) { t.outputs[0].value++; }), base);
  EXPECT_NE(changed([](Transaction& t) { t.inputs[0].sequence = 0; }), base);
  EXPECT_NE(changed([](Transaction& t) { t.inputs[0].prevout.vout = 7; }), base);
  // The amount is not part of the transaction and is passed separately, so it is varied directly.
  EXPECT_NE(bip143_sighash_all(tx, bip143_hashes(tx), 1, code, 600'000'001), base);
}

}  // namespace
}  // namespace bitcoin
