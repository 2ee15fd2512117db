/*
 * Checks private key limits, public key parsing, ECDSA signing and WIF decoding, partly against
 * published vectors and partly through properties that must hold for each signed message.
 * Signatures go back through verify_ecdsa with the right hash, a changed hash or a damaged
 * encoding. Bad hex in a vector throws in hex_bytes, so it ends the test instead of passing for a
 * rejected key.
 */
#include "bitcoin/keys.h"

#include <gtest/gtest.h>

#include "bitcoin/hash.h"
#include "test_vectors.h"

namespace bitcoin {
namespace {

using testing::hex_bytes;
using testing::load_vectors;

// Copies without a length check, so the input may hold at most 32 bytes; a shorter one leaves
// zeros at the end.
Hash256 to_hash(const Bytes& bytes) {
  Hash256 h{};
  std::copy(bytes.begin(), bytes.end(), h.begin());
  return h;
}

TEST(Keys, PrivateKeyRange) {
  const char* order = "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141";
  const char* order_minus_one = "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364140";
  // A private key must lie between 1 and the curve order minus one, so zero and the order itself
  // are refused and the value just below the order is the largest accepted.
  EXPECT_FALSE(PrivateKey::from_bytes(Bytes(32, 0)));
  EXPECT_FALSE(PrivateKey::from_bytes(hex_bytes(order)));
  EXPECT_TRUE(PrivateKey::from_bytes(hex_bytes(order_minus_one)));
  EXPECT_EQ(PrivateKey::from_bytes(Bytes(31, 1)).error().message, "private key must be 32 bytes");
}

// The generator point is the public key of 1.
TEST(Keys, PublicKeyOfOne) {
  Bytes one(32, 0);
  one[31] = 1;
  auto key = PrivateKey::from_bytes(one);
  ASSERT_TRUE(key);
  EXPECT_EQ(to_hex(key->public_key().bytes()),
            "0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798");
}

TEST(Keys, PublicKeyParsing) {
  auto compressed = hex_bytes("0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798");
  auto uncompressed = hex_bytes(
      "0479be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798"
      "483ada7726a3c4655da4fbfc0e1108a8fd17b448a68554199c47d08ffb10d4b8");
  auto a = PublicKey::from_bytes(compressed);
  auto b = PublicKey::from_bytes(uncompressed);
  ASSERT_TRUE(a && b);
  // Both encodings give the same point: prefix 02 means an even y, and the y written out in the
  // long form ends in b8, which is even.
  EXPECT_EQ(*a, *b);
  Bytes bad = compressed;
  // Prefix 04 promises x and y, 65 bytes in all, but only 33 are there.
  bad[0] = 0x04;
  EXPECT_FALSE(PublicKey::from_bytes(bad));
  EXPECT_FALSE(PublicKey::from_bytes(Bytes(33, 0)));
}

// The P2WPKH input of the BIP143 native example: its signature was made with
// RFC 6979 and already has a low R, so ours must be identical.
TEST(Keys, SignatureMatchesPublishedExample) {
  auto v = load_vectors("bip143-p2wpkh.json");
  auto key = PrivateKey::from_bytes(hex_bytes(v["inputs"][1]["private_key"]));
  ASSERT_TRUE(key);
  EXPECT_EQ(to_hex(key->public_key().bytes()), v["inputs"][1]["public_key"].get<std::string>());
  Hash256 sighash = to_hash(hex_bytes(v["sighash"]));
  Bytes der = sign_ecdsa_low_r(*key, sighash);
  std::string expected = v["signature_input1_der_plus_hashtype"];
  // The published value has the hash type byte 01 after the DER signature; sign_ecdsa_low_r
  // returns the DER alone, so the byte is added here.
  EXPECT_EQ(to_hex(der) + "01", expected);
}

TEST(Keys, SignaturesAreLowRDeterministicAndVerify) {
  auto key = PrivateKey::from_bytes(sha256(as_bytes("signing key")));
  ASSERT_TRUE(key);
  PublicKey pub = key->public_key();
  // Without grinding about half of all signatures would have a 33-byte R.
  for (int i = 0; i < 64; ++i) {
    Hash256 hash = sha256(as_bytes("message " + std::to_string(i)));
    Bytes der = sign_ecdsa_low_r(*key, hash);
    // Stops the test before the reads of der[3] and der[4] could run past the end.
    ASSERT_GE(der.size(), 8u);
    // R needs no sign-padding byte: at most 32 bytes, top bit clear.
    EXPECT_LE(der[3], 32) << "R length, message " << i;
    EXPECT_LT(der[4], 0x80) << "message " << i;
    // Six bytes of DER framing, up to 32 for R and up to 33 for S make 71.
    EXPECT_LE(der.size(), 71u);
    EXPECT_TRUE(verify_ecdsa(pub, hash, der));
    // The search for a low R must not depend on randomness: signing the same hash again has to
    // give the same bytes.
    EXPECT_EQ(sign_ecdsa_low_r(*key, hash), der);
    Hash256 other = hash;
    // A single flipped bit in the hash must be enough to make verification fail.
    other[0] ^= 1;
    EXPECT_FALSE(verify_ecdsa(pub, other, der));
  }
}

TEST(Keys, VerifyRejectsNonStrictDer) {
  auto key = PrivateKey::from_bytes(sha256(as_bytes("k")));
  Hash256 hash = sha256(as_bytes("m"));
  Bytes der = sign_ecdsa_low_r(*key, hash);
  Bytes padded = der;
  padded.push_back(0);  // trailing garbage
  EXPECT_FALSE(verify_ecdsa(key->public_key(), hash, padded));
  EXPECT_FALSE(verify_ecdsa(key->public_key(), hash, Bytes{}));
}

TEST(Keys, WifDecodesBip84Keys) {
  auto v = load_vectors("bip84.json");
  for (const auto& entry : v["addresses"]) {
    auto wif = decode_wif(entry["privkey_wif"].get<std::string>());
    ASSERT_TRUE(wif);
    EXPECT_TRUE(wif->compressed);
    EXPECT_EQ(wif->network, NetworkKind::Bitcoin);
    EXPECT_EQ(to_hex(wif->key.public_key().bytes()), entry["pubkey"].get<std::string>());
  }
  EXPECT_FALSE(decode_wif("KyZpNDKnfs94vbrwhJneDi77V6jF64PWPF8x5cdJb8ifgg2DUc9e"));
}

}  // namespace
}  // namespace bitcoin
