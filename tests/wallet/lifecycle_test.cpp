/*
 * Checks how a recovery phrase becomes a wallet: the phrase is parsed, built into keys and
 * descriptors for one network, and asked for addresses, which on mainnet must match the BIP84
 * vectors. Revealing an address advances the wallet's chain state, so the order of reveals decides
 * which index comes next. Typed phrases are tested for white space, word count, spelling and
 * checksum; generated ones are parsed back, as their words cannot be known beforehand.
 */
#include "wallet/lifecycle.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

#include "bitcoin/address.h"

namespace wallet {
namespace {

using bitcoin::NetworkKind;

constexpr std::string_view bip84_phrase =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
    "about";

// Read from the source tree, so the test does not depend on the working directory. A missing file
// makes the parse throw.
nlohmann::json bip84_vectors() {
  std::ifstream in(std::string(TALVO_SOURCE_DIR) + "/tests/vectors/bip84.json");
  return nlohmann::json::parse(in);
}

// Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns one.
LoadedWallet build(std::string_view phrase, NetworkKind network) {
  auto mnemonic = bitcoin::parse_mnemonic(phrase);
  EXPECT_TRUE(mnemonic);
  auto wallet = build_wallet(*mnemonic, network);
  EXPECT_TRUE(wallet) << wallet.error().message;
  return std::move(*wallet);
}

TEST(Lifecycle, Bip84PhraseGivesThePublishedAddresses) {
  auto v = bip84_vectors();
  LoadedWallet wallet = build(bip84_phrase, NetworkKind::Bitcoin);
  EXPECT_EQ(wallet.network, NetworkKind::Bitcoin);
  // Takes index 0 on both keychains. The vectors list two receive addresses and then the first
  // change address, hence entry 2 for change.
  FirstAddresses first = reveal_first_addresses(wallet);
  EXPECT_EQ(first.receive, v["addresses"][0]["address"].get<std::string>());
  EXPECT_EQ(first.change, v["addresses"][2]["address"].get<std::string>());
  // The next reveal moves on to index 1.
  auto second = wallet.chain.reveal_next(chain::Keychain::External);
  EXPECT_EQ(second.first, 1u);
  EXPECT_EQ(*bitcoin::address_from_script(second.second, NetworkKind::Bitcoin),
            v["addresses"][1]["address"].get<std::string>());
  // Keys for signing sit at the keychain level.
  auto key = wallet.keys.external.derive_child(0);
  ASSERT_TRUE(key);
  EXPECT_EQ(bitcoin::to_hex(key->key.public_key().bytes()), v["addresses"][0]["pubkey"].get<std::string>());
  EXPECT_TRUE(wallet.keys.external_descriptor.starts_with("wpkh([73c5da0a/84'/0'/0']xpub"));
  EXPECT_NE(wallet.keys.external_descriptor.find("/0/*)#"), std::string::npos);
  EXPECT_NE(wallet.keys.internal_descriptor.find("/1/*)#"), std::string::npos);
  EXPECT_TRUE(bitcoin::strip_descriptor_checksum(wallet.keys.internal_descriptor));
}

TEST(Lifecycle, SamePhraseDiffersBetweenNetworks) {
  LoadedWallet main_wallet = build(bip84_phrase, NetworkKind::Bitcoin);
  LoadedWallet signet_wallet = build(bip84_phrase, NetworkKind::Signet);
  FirstAddresses on_main = reveal_first_addresses(main_wallet);
  FirstAddresses on_signet = reveal_first_addresses(signet_wallet);
  EXPECT_TRUE(on_main.receive.starts_with("bc1q"));
  EXPECT_TRUE(on_signet.receive.starts_with("tb1q"));
  EXPECT_TRUE(on_signet.change.starts_with("tb1q"));
  // Coin type 1 gives other keys, not just another prefix.
  EXPECT_NE(on_main.receive.substr(3), on_signet.receive.substr(3));
  // The fingerprint is the same as on mainnet because the master key comes from the phrase alone;
  // the networks part ways at the coin type, 1 instead of 0.
  EXPECT_TRUE(signet_wallet.keys.external_descriptor.starts_with("wpkh([73c5da0a/84'/1'/0']tpub"));
  EXPECT_EQ(signet_wallet.keys.account_origin.path,
            (bitcoin::DerivationPath{bitcoin::hardened(84), bitcoin::hardened(1), bitcoin::hardened(0)}));
}

TEST(Lifecycle, ValidateRecoveryPhrase) {
  const std::string words[] = {"abandon", "abandon", "abandon", "abandon", "abandon", "abandon",
                               "abandon", "abandon", "abandon", "abandon", "abandon", "about"};
  // Starts over after the twelfth word, so a count of 13 appends another "abandon" after "about".
  auto join = [&](std::string_view separator, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) out += separator;
      out += words[i % 12];
    }
    return out;
  };
  // Must outlive the table below, whose rows keep pointers into this string.
  const std::string word_count_text = "recovery phrase must contain 12, 15, 18, 21, or 24 BIP39 words";
  struct Case {
    const char* name;
    std::string typed;
    const char* error;  // nullptr: accepted as the BIP84 phrase
  };
  // Each "abandon" and its space take 8 bytes, so substr(8) drops the first word and substr(48)
  // the first six. Word numbers in the errors count from 0, and a capital letter is enough to make
  // a word unknown. Twelve times "abandon" uses only listed words and fails on the checksum alone.
  const Case cases[] = {
      {"single spaces", join(" ", 12), nullptr},
      {"tabs", join("\t", 12), nullptr},
      {"line breaks", "\r\n" + join("\n", 12) + "\n", nullptr},
      {"several spaces", "  " + join("   ", 12) + "  ", nullptr},
      {"no-break and ideographic spaces", join("\xc2\xa0", 6) + "\xe3\x80\x80" + join(" ", 12).substr(48),
       nullptr},
      {"one word capitalised", "Abandon " + join(" ", 12).substr(8),
       "mnemonic contains an unknown word (word 0)"},
      {"unknown word", join(" ", 11) + " abou", "mnemonic contains an unknown word (word 11)"},
      {"bad checksum", join(" ", 11) + " abandon", "the mnemonic has an invalid checksum"},
      {"11 words", join(" ", 11), word_count_text.c_str()},
      {"13 words", join(" ", 13), word_count_text.c_str()},
      // The count is checked before any word is looked up.
      {"13 unknown words", join(" ", 13) + "x", word_count_text.c_str()},
      {"empty", "", word_count_text.c_str()},
      {"only white space", " \t\n", word_count_text.c_str()},
  };
  for (const auto& c : cases) {
    auto phrase = validate_recovery_phrase(c.typed);
    if (c.error == nullptr) {
      ASSERT_TRUE(phrase) << c.name << ": " << phrase.error().message;
      // Whatever white space was typed, the accepted phrase comes back with single spaces and none
      // at the ends.
      EXPECT_EQ(phrase->as_string_view(), bip84_phrase) << c.name;
    } else {
      ASSERT_FALSE(phrase) << c.name;
      EXPECT_EQ(phrase.error().message, c.error) << c.name;
    }
  }
}

TEST(Lifecycle, GeneratedPhrasesAre24ValidWords) {
  std::set<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    auto phrase = generate_recovery_phrase();
    ASSERT_TRUE(phrase);
    auto parsed = bitcoin::parse_mnemonic(phrase->as_string_view());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->word_count, 24u);
    seen.insert(std::string(phrase->as_string_view()));
  }
  // The set drops duplicates, so four entries mean that no phrase came twice; a generator stuck on
  // one phrase would leave one.
  EXPECT_EQ(seen.size(), 4u);
}

}  // namespace
}  // namespace wallet
