/*
 * Turns address text into output scripts and back, checking published JSON vectors and a few
 * addresses built on the spot. A valid address must give its listed script on its own network and
 * be refused on the other, which the helpers network_of_hrp and other() pick. Refusals are checked
 * for their wording too, since the message has to name the address and the network asked for. The
 * last test goes one layer down, to the base58 coding itself.
 */
#include "bitcoin/address.h"

#include <gtest/gtest.h>

#include "bitcoin/base58.h"
#include "bitcoin/bech32.h"
#include "bitcoin/script.h"
#include "test_vectors.h"

namespace bitcoin {
namespace {

using testing::hex_bytes;
using testing::load_vectors;

// The first letter is enough for the prefixes bc and tb in either case. It does not work for
// base58: a mainnet address beginning with 1 would come out as Signet.
NetworkKind network_of_hrp(const std::string& address) {
  return (address[0] == 'b' || address[0] == 'B') ? NetworkKind::Bitcoin : NetworkKind::Signet;
}

NetworkKind other(NetworkKind n) {
  return n == NetworkKind::Bitcoin ? NetworkKind::Signet : NetworkKind::Bitcoin;
}

TEST(Address, SegwitValidAddressesGiveTheirScripts) {
  auto v = load_vectors("bech32.json")["bip350"]["segwit_address_valid"];
  // An empty list would skip the loop and pass with nothing checked.
  ASSERT_FALSE(v.empty());
  for (const auto& entry : v) {
    std::string address = entry["address"];
    NetworkKind network = network_of_hrp(address);
    auto script = parse_address(address, network);
    ASSERT_TRUE(script) << address << ": " << script.error().message;
    EXPECT_EQ(to_hex(*script), entry["scriptPubKey"].get<std::string>()) << address;

    // The same text on the wrong network: the message must name the network that was asked for,
    // not the one the address belongs to.
    auto refused = parse_address(address, other(network));
    ASSERT_FALSE(refused) << address;
    EXPECT_NE(refused.error().message.find(address), std::string::npos);
    EXPECT_NE(refused.error().message.find(network_name(other(network))), std::string::npos);
  }
}

TEST(Address, SegwitInvalidAddressesRefusedOnBothNetworks) {
  auto v = load_vectors("bech32.json");
  int checked = 0;
  for (const char* bip : {"bip173", "bip350"}) {
    for (const auto& entry : v[bip]["segwit_address_invalid"]) {
      std::string address = entry["address"];
      for (NetworkKind n : {NetworkKind::Bitcoin, NetworkKind::Signet}) {
        auto result = parse_address(address, n);
        EXPECT_FALSE(result) << entry["reason"].get<std::string>() << ": " << address;
        if (!result) {
          EXPECT_NE(result.error().message.find(address), std::string::npos);
        }
      }
      ++checked;
    }
  }
  // Counted once per entry, not per network, so 25 entries mean 50 parses. The total also catches
  // a mistyped key: looking one up in a mutable JSON object yields null, and a loop over null runs
  // zero times.
  EXPECT_EQ(checked, 25);
}

// BIP173 addresses of witness version 1 and above carry a bech32 checksum,
// which BIP350 made invalid.
TEST(Address, Bip173AddressesUnderCurrentRules) {
  auto v = load_vectors("bech32.json")["bip173"]["segwit_address_valid"];
  for (const auto& entry : v) {
    std::string address = entry["address"];
    // An entry without the flag counts as still valid; only those marked false must be refused.
    bool still_valid = entry.value("still_valid_under_bip350", true);
    auto result = parse_address(address, network_of_hrp(address));
    EXPECT_EQ(result.has_value(), still_valid) << address;
    if (result) {
      EXPECT_EQ(to_hex(*result), entry["scriptPubKey"].get<std::string>());
    }
  }
}

TEST(Address, Base58ValidAddresses) {
  auto v = load_vectors("base58.json")["valid"];
  ASSERT_EQ(v.size(), 28u);
  for (const auto& entry : v) {
    std::string address = entry[0];
    // Any chain other than "main" is parsed as Signet.
    NetworkKind network = entry[2]["chain"] == "main" ? NetworkKind::Bitcoin : NetworkKind::Signet;
    auto script = parse_address(address, network);
    ASSERT_TRUE(script) << address << ": " << script.error().message;
    EXPECT_EQ(to_hex(*script), entry[1].get<std::string>()) << address;
    EXPECT_FALSE(parse_address(address, other(network))) << address;
    // Scripts turn back into the same address (bech32 in lower case).
    auto back = address_from_script(*script, network);
    ASSERT_TRUE(back) << address;
    // Bech32 is written back in lower case, so an upper-case vector matches only once lowered.
    // Base58 is case-sensitive and has to come back letter for letter.
    std::string expected = address;
    if (entry[2].value("tryCaseFlip", false) || address.starts_with("BC") || address.starts_with("TB"))
      for (char& c : expected) c = static_cast<char>(std::tolower(c));
    EXPECT_EQ(*back, expected);
  }
}

TEST(Address, Base58InvalidStringsRefused) {
  auto v = load_vectors("base58.json")["invalid"];
  ASSERT_EQ(v.size(), 10u);
  for (const auto& entry : v) {
    std::string text = entry[0];
    EXPECT_FALSE(parse_address(text, NetworkKind::Bitcoin)) << text;
    EXPECT_FALSE(parse_address(text, NetworkKind::Signet)) << text;
  }
}

TEST(Address, NetworkErrorsNameAddressAndNetwork) {
  Hash160 hash{};
  hash.fill(0x42);
  // The prefix bcrt belongs to neither network, so this well-formed address stands in the table
  // once for each.
  const std::string regtest = encode_segwit_address("bcrt", {0, Bytes(hash.begin(), hash.end())});
  const std::string test_p2sh = *address_from_script(p2sh_script(hash), NetworkKind::Signet);
  const std::string main_taproot = encode_segwit_address("bc", {1, Bytes(32, 7)});
  struct Case {
    const char* name;
    std::string address;
    NetworkKind network;
  };
  const Case cases[] = {
      {"bc1q on signet", "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4", NetworkKind::Signet},
      {"tb1q on bitcoin", "tb1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3q0sl5k7",
       NetworkKind::Bitcoin},
      {"bc1p on signet", main_taproot, NetworkKind::Signet},
      {"mainnet P2PKH on signet", "1FsSia9rv4NeEwvJ2GvXrX7LyxYspbN2mo", NetworkKind::Signet},
      {"test P2SH on bitcoin", test_p2sh, NetworkKind::Bitcoin},
      {"regtest on bitcoin", regtest, NetworkKind::Bitcoin},
      {"regtest on signet", regtest, NetworkKind::Signet},
  };
  // The built addresses are first shown to be good on their own network, so that the refusals
  // below come from the network and not from a malformed string.
  ASSERT_TRUE(test_p2sh.starts_with("2"));
  ASSERT_TRUE(parse_address(test_p2sh, NetworkKind::Signet));
  ASSERT_TRUE(parse_address(main_taproot, NetworkKind::Bitcoin));
  for (const auto& c : cases) {
    auto result = parse_address(c.address, c.network);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().message, "address \"" + c.address + "\" is not valid on the " +
                                          std::string(network_name(c.network)) + " network")
        << c.name;
  }
}

TEST(Address, MalformedInputErrors) {
  // Empty input has a message of its own, as there is no address to quote.
  EXPECT_EQ(parse_address("", NetworkKind::Bitcoin).error().message, "address is empty");
  // The address is valid apart from the leading space, so this pins that spaces are refused and
  // not trimmed.
  auto spaced = parse_address(" bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4", NetworkKind::Bitcoin);
  ASSERT_FALSE(spaced);
  EXPECT_TRUE(spaced.error().message.starts_with("invalid address \""));
  // A very long paste is bounded in the error text.
  std::string long_text(5000, '1');
  // 5000 characters must give a message under 200 bytes, so the text cannot be quoted in full.
  auto long_result = parse_address(long_text, NetworkKind::Bitcoin);
  ASSERT_FALSE(long_result);
  EXPECT_LT(long_result.error().message.size(), 200u);
}

TEST(Base58, CheckRoundTripAndChecksum) {
  Bytes payload = hex_bytes("00a31c06bd463e3923bc1aadbde48b16976c080717");
  std::string text = encode_base58check(payload);
  EXPECT_EQ(text, "1FsSia9rv4NeEwvJ2GvXrX7LyxYspbN2mo");
  // 21 bytes are one version byte and a 20-byte hash; the four checksum bytes are not part of the
  // count.
  EXPECT_EQ(*decode_base58check(text, 21), payload);
  std::string damaged = text;
  // The new last character must differ from the old one: this text ends in 'o', so it becomes 'p'.
  // Both belong to the base58 alphabet, which leaves the checksum as the thing that fails.
  damaged.back() = damaged.back() == 'o' ? 'p' : 'o';
  EXPECT_EQ(decode_base58check(damaged, 21).error().message, "invalid base58 checksum");
  EXPECT_FALSE(decode_base58check(text, 20));
  // Leading zero bytes have no numeric weight, so each is written as a '1'; the remaining value 1
  // is the digit '2', giving "112".
  EXPECT_EQ(encode_base58(Bytes{0, 0, 1}), "112");
  EXPECT_EQ(*decode_base58("112", 3), (Bytes{0, 0, 1}));
  EXPECT_EQ(encode_base58(Bytes{}), "");
  EXPECT_FALSE(decode_base58("0OIl", 10));
}

}  // namespace
}  // namespace bitcoin
