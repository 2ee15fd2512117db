/*
 * Checks the bech32 and bech32m string codings against the BIP173 and BIP350 vectors, then the
 * segwit address layer and the bit regrouping beneath it. The string tests share two helpers,
 * which take a vector list and the encoding it is meant for. Valid strings are decoded and encoded
 * again, and must come back in lower case.
 */
#include "bitcoin/bech32.h"

#include <gtest/gtest.h>

#include "test_vectors.h"

namespace bitcoin {
namespace {

using testing::hex_bytes;
using testing::load_vectors;

// Strings with a raw byte at the edge carry it exactly in bytes_hex.
std::string vector_string(const nlohmann::json& entry) {
  // A byte such as 0x80 cannot stand alone in the UTF-8 text of a JSON string, so "string" would
  // not give the exact input.
  if (entry.contains("bytes_hex")) {
    Bytes bytes = hex_bytes(entry["bytes_hex"]);
    return std::string(bytes.begin(), bytes.end());
  }
  return entry["string"];
}

// Changes ASCII letters only, whatever the locale, so raw bytes pass through untouched.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

void check_valid_strings(const nlohmann::json& list, Bech32Encoding encoding) {
  ASSERT_FALSE(list.empty());
  for (const auto& entry : list) {
    std::string text = vector_string(entry);
    auto decoded = bech32_decode(text);
    ASSERT_TRUE(decoded) << text << ": " << decoded.error().message;
    EXPECT_EQ(decoded->encoding, encoding) << text;
    // Upper-case input is valid but the encoder writes lower case, hence the lowered text on the
    // right.
    EXPECT_EQ(bech32_encode(decoded->hrp, decoded->values, encoding), lower(text));
  }
}

void check_invalid_strings(const nlohmann::json& list, Bech32Encoding encoding) {
  ASSERT_FALSE(list.empty());
  for (const auto& entry : list) {
    std::string text = vector_string(entry);
    auto decoded = bech32_decode(text);
    // Invalid under this encoding: either no valid checksum at all, or a
    // checksum of the other encoding.
    EXPECT_TRUE(!decoded || decoded->encoding != encoding)
        << entry["reason"].get<std::string>() << ": " << text;
  }
}

TEST(Bech32, Bip173Strings) {
  auto v = load_vectors("bech32.json")["bip173"];
  check_valid_strings(v["bech32_valid"], Bech32Encoding::Bech32);
  check_invalid_strings(v["bech32_invalid"], Bech32Encoding::Bech32);
}

TEST(Bech32, Bip350Strings) {
  auto v = load_vectors("bech32.json")["bip350"];
  check_valid_strings(v["bech32m_valid"], Bech32Encoding::Bech32m);
  check_invalid_strings(v["bech32m_invalid"], Bech32Encoding::Bech32m);
}

TEST(Bech32, SegwitAddressesEncodeBack) {
  auto v = load_vectors("bech32.json")["bip350"]["segwit_address_valid"];
  for (const auto& entry : v) {
    std::string address = entry["address"];
    auto decoded = decode_segwit_address(address);
    ASSERT_TRUE(decoded) << address;
    EXPECT_EQ(encode_segwit_address(decoded->hrp, decoded->witness), lower(address));
  }
}

TEST(Bech32, ConvertBitsRejectsBadPadding) {
  // Five 5-bit values carry 25 bits: three whole bytes and a nonzero tail.
  EXPECT_FALSE(convert_bits(Bytes{1, 1, 1, 1, 1}, 5, 8, false));
  // 32 needs six bits, so it is not a 5-bit value at all.
  EXPECT_FALSE(convert_bits(Bytes{32}, 5, 8, false));
  // With padding on, 11111111 splits into 11111 and 111, and the second group is filled with zeros
  // to 11100: 31 and 28.
  auto ok = convert_bits(Bytes{0xff}, 8, 5, true);
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, (Bytes{31, 28}));
}

TEST(Bech32, OverlongStringRejected) {
  // "a1" and 89 letters make 91 characters, one more than the 90 that BIP173 allows.
  std::string text = "a1" + std::string(89, 'q');
  EXPECT_EQ(bech32_decode(text).error().message, "bech32 string is too long");
}

}  // namespace
}  // namespace bitcoin
