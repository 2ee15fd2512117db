/*
 * Follows a mnemonic phrase from entropy to words, from words to seed and from seed to the BIP32
 * master key, comparing with the published English vectors at each stage. The other tests pin the
 * word list, the error texts, the Unicode and spacing rules and the permitted entropy sizes. A
 * phrase is parsed before a seed is made, because mnemonic_to_seed takes the parsed mnemonic and
 * not plain text.
 */
#include "bitcoin/bip39.h"

#include <gtest/gtest.h>

#include "bitcoin/bip32.h"
#include "bitcoin/bip39_wordlist.h"
#include "bitcoin/hash.h"
#include "test_vectors.h"

namespace bitcoin {
namespace {

using testing::hex_bytes;
using testing::load_vectors;

TEST(Bip39, WordListIsThePublishedOne) {
  const auto& words = bip39_english_words();
  std::string file;
  for (auto w : words) {
    file += w;
    file += '\n';
  }
  // The digest covers the order of the words as well as their spelling, and the order matters
  // because a word's position is the 11-bit value it stands for. Each word, the last included, is
  // followed by a newline.
  EXPECT_EQ(to_hex(sha256(as_bytes(file))),
            "2f5eed53a4727b4bf8880d8f3f199efc90e58503646d9ff8eff3a2ed3b24dbda");
  EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
}

TEST(Bip39, EnglishVectors) {
  auto v = load_vectors("bip39-english.json")["vectors"];
  ASSERT_EQ(v.size(), 24u);
  for (const auto& entry : v) {
    std::string phrase = entry["mnemonic"];
    Bytes entropy = hex_bytes(entry["entropy"]);
    // Entropy to phrase and phrase to entropy are checked separately, so a matching error in both
    // directions cannot cancel out.
    auto made = mnemonic_from_entropy(entropy);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->as_string_view(), phrase);

    auto parsed = parse_mnemonic(phrase);
    ASSERT_TRUE(parsed) << phrase << ": " << parsed.error().message;
    EXPECT_EQ(to_hex(parsed->entropy.span()), entry["entropy"].get<std::string>());
    EXPECT_EQ(parsed->phrase.as_string_view(), phrase);

    // The passphrase enters only here: it changes the seed and the keys, but not the phrase or its
    // entropy.
    auto seed = mnemonic_to_seed(*parsed, entry["passphrase"].get<std::string>());
    ASSERT_TRUE(seed);
    EXPECT_EQ(to_hex(seed->span()), entry["seed"].get<std::string>());
    auto master = ExtendedPrivateKey::from_seed(seed->span());
    ASSERT_TRUE(master);
    EXPECT_EQ(master->to_base58(NetworkKind::Bitcoin).as_string_view(), entry["xprv"].get<std::string>());
  }
}

TEST(Bip39, Errors) {
  // The cases cut this phrase by character count: dropping the last 5 removes "about", substr(7)
  // drops the first "abandon", and substr(8) drops its space as well and leaves eleven words. Word
  // numbers in the messages start at 0, so the last of twelve is word 11.
  const std::string twelve =
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"bad checksum", twelve.substr(0, twelve.size() - 5) + "abandon",
       "the mnemonic has an invalid checksum"},
      {"capitalised word", "Abandon" + twelve.substr(7), "mnemonic contains an unknown word (word 0)"},
      {"unknown last word", twelve.substr(0, twelve.size() - 5) + "abou",
       "mnemonic contains an unknown word (word 11)"},
      {"eleven words", twelve.substr(8), "mnemonic has an invalid word count: 11"},
      {"empty", "", "mnemonic has an invalid word count: 0"},
      {"invalid UTF-8", "abandon \xff", nullptr},
  };
  for (const auto& c : cases) {
    auto result = parse_mnemonic(c.text);
    ASSERT_FALSE(result) << c.name;
    // A null error means that only the refusal is checked, not its wording.
    if (c.error != nullptr) {
      EXPECT_EQ(result.error().message, c.error) << c.name;
    }
  }
}

TEST(Bip39, NormalisationAndSpacing) {
  // Full-width letters decompose (NFKD) to ASCII; tabs and repeated spaces
  // separate words like single spaces.
  std::string fullwidth_abandon =
      "\xef\xbd\x81\xef\xbd\x82\xef\xbd\x81\xef\xbd\x8e\xef\xbd\x84"
      "\xef\xbd\x8f\xef\xbd\x8e";
  std::string text = fullwidth_abandon +
                     "\tabandon  abandon abandon abandon abandon abandon abandon abandon "
                     "abandon abandon\nabout ";
  // Words are counted after the split, so the double space and the trailing one must not produce
  // empty words.
  auto parsed = parse_mnemonic(text);
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_EQ(parsed->phrase.as_string_view(),
            "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
            "abandon about");
  EXPECT_EQ(parsed->word_count, 12u);
}

TEST(Bip39, PassphraseIsNormalised) {
  auto parsed = parse_mnemonic(
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
      "about");
  ASSERT_TRUE(parsed);
  auto composed = mnemonic_to_seed(*parsed, "caf\xc3\xa9");     // U+00E9
  auto decomposed = mnemonic_to_seed(*parsed, "cafe\xcc\x81");  // e + U+0301
  auto plain = mnemonic_to_seed(*parsed, "cafe");
  ASSERT_TRUE(composed && decomposed && plain);
  // NFKD turns U+00E9 into e and U+0301, so both spellings give the same bytes. The accent is
  // kept, not dropped, which is why plain "cafe" gives another seed.
  EXPECT_EQ(to_hex(composed->span()), to_hex(decomposed->span()));
  EXPECT_NE(to_hex(composed->span()), to_hex(plain->span()));
}

TEST(Bip39, EntropySizes) {
  for (std::size_t size : {16u, 20u, 24u, 28u, 32u}) {
    auto phrase = mnemonic_from_entropy(Bytes(size, 0xa5));
    ASSERT_TRUE(phrase);
    auto parsed = parse_mnemonic(phrase->as_string_view());
    ASSERT_TRUE(parsed);
    // Each 32 bits of entropy add one checksum bit, and a word holds 11 bits: 16 bytes give 128 +
    // 4 = 132 bits, or 12 words, and 32 bytes give 24.
    EXPECT_EQ(parsed->word_count, size * 3 / 4);
    EXPECT_EQ(to_hex(parsed->entropy.span()), to_hex(Bytes(size, 0xa5)));
  }
  // 15 and 33 bytes fall outside the range of 16 to 32; 17 is inside it but is not a multiple of
  // 4.
  EXPECT_FALSE(mnemonic_from_entropy(Bytes(15, 0)));
  EXPECT_FALSE(mnemonic_from_entropy(Bytes(33, 0)));
  EXPECT_FALSE(mnemonic_from_entropy(Bytes(17, 0)));
}

}  // namespace
}  // namespace bitcoin
