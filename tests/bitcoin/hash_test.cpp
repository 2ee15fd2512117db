/*
 * Checks digests, HMAC-SHA512 and hex conversion against fixed values. The digest cases share one
 * table in which each row carries the function to call, so a new vector needs only a new row.
 */
#include "bitcoin/hash.h"

#include <gtest/gtest.h>

#include <string>

namespace bitcoin {
namespace {

struct DigestCase {
  const char* name;
  std::string input;
  std::string (*digest)(const std::string&);
  const char* expected_hex;
};

// These wrappers give the hash functions one signature, so a plain function pointer in DigestCase
// can hold any of them although their digests differ in size.
std::string hex_sha256(const std::string& s) { return to_hex(sha256(as_bytes(s))); }
std::string hex_sha256d(const std::string& s) { return to_hex(sha256d(as_bytes(s))); }
std::string hex_ripemd160(const std::string& s) { return to_hex(ripemd160(as_bytes(s))); }

// Published test values: FIPS 180-2 "abc", the RIPEMD-160 paper's "abc", and
// the double SHA-256 of the empty string.
TEST(Hash, KnownDigests) {
  const DigestCase cases[] = {
      {"sha256 abc", "abc", hex_sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"sha256 empty", "", hex_sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"sha256d empty", "", hex_sha256d, "5df6e0e2761359d30a8275058e299fcc0381534545f55cf43e41983f5d4c9456"},
      {"ripemd160 abc", "abc", hex_ripemd160, "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.digest(c.input), c.expected_hex) << c.name;
}

// RFC 4231 test case 2.
TEST(Hash, HmacSha512Rfc4231) {
  auto mac = hmac_sha512(as_bytes("Jefe"), as_bytes("what do ya want for nothing?"));
  EXPECT_EQ(to_hex(mac),
            "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d03"
            "4f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737");
}

TEST(Bytes, HexRoundTripAndRejects) {
  auto bytes = from_hex("00ff10Ab");
  ASSERT_TRUE(bytes);
  // Input may mix cases but output is lowercase: 10Ab comes back as 10ab, so it is the bytes that
  // round-trip, not the text.
  EXPECT_EQ(to_hex(*bytes), "00ff10ab");
  // Three digits leave half a byte over.
  EXPECT_FALSE(from_hex("abc"));
  EXPECT_FALSE(from_hex("zz"));
}

}  // namespace
}  // namespace bitcoin
