/*
 * Converts between entropy, mnemonic phrases and the seed for key derivation. Entropy and its
 * checksum bits form one bit string that is cut into 11-bit word indexes; parsing rebuilds that
 * string from the words and compares the checksum. The seed does not come from the entropy but
 * from the normalised phrase and passphrase, so the text that parsing stores must be exact.
 * Phrases, entropy, salt and seed are kept in secret buffers.
 */
#include "bitcoin/bip39.h"

#include <utf8proc.h>

#include <algorithm>
#include <string>

#include "bitcoin/bip39_wordlist.h"
#include "bitcoin/hash.h"
#include "platform/white_space.h"

namespace bitcoin {
namespace {

constexpr std::size_t max_words = 24;

// utf8proc's refusal of the text, with its reason.
std::unexpected<talvo::Error> invalid_text(utf8proc_ssize_t code) {
  return talvo::fail(std::string("invalid text: ") + utf8proc_errmsg(code));
}
// Sizes the phrase buffer together with one separator per word.
constexpr std::size_t longest_word = 8;

// Bit 0 is the highest bit of the first byte, the order in which words are cut from the entropy.
bool bit_at(const std::uint8_t* bytes, std::size_t bit) { return (bytes[bit / 8] >> (7 - bit % 8)) & 1; }

void set_bit(std::uint8_t* bytes, std::size_t bit) {
  bytes[bit / 8] = static_cast<std::uint8_t>(bytes[bit / 8] | 1 << (7 - bit % 8));
}

// Binary search, which needs the word list in ascending byte order. Gives -1 for a word not in the
// list.
int word_index(std::string_view word) {
  const auto& words = bip39_english_words();
  auto it = std::lower_bound(words.begin(), words.end(), word);
  if (it == words.end() || *it != word) return -1;
  return static_cast<int>(it - words.begin());
}

}  // namespace

talvo::Result<platform::SecretBuffer> nfkd(std::string_view text) {
  constexpr auto options =
      static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPAT | UTF8PROC_DECOMPOSE);
  auto input = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto length = static_cast<utf8proc_ssize_t>(text.size());
  // With no buffer this call writes nothing and returns the number of code points the result
  // needs.
  utf8proc_ssize_t needed = utf8proc_decompose(input, length, nullptr, 0, options);
  if (needed < 0) return invalid_text(needed);
  // Code points first, then UTF-8 in the same storage: re-encoding needs one
  // byte more than the code points take.
  std::size_t capacity = static_cast<std::size_t>(needed) * sizeof(utf8proc_int32_t) + 4;
  platform::SecretBuffer buffer(capacity);
  auto code_points = reinterpret_cast<utf8proc_int32_t*>(buffer.data());
  utf8proc_ssize_t count = utf8proc_decompose(input, length, code_points, needed, options);
  // A count above `needed` would mean the buffer was too small and its contents unusable.
  if (count < 0 || count > needed) return invalid_text(count < 0 ? count : 0);
  utf8proc_ssize_t bytes = utf8proc_reencode(code_points, count, options);
  if (bytes < 0) return invalid_text(bytes);
  platform::SecretBuffer out = platform::SecretBuffer::copy_of(
      std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(bytes)));
  return out;
}

talvo::Result<platform::SecretBuffer> mnemonic_from_entropy(ByteView entropy) {
  if (entropy.size() < 16 || entropy.size() > 32 || entropy.size() % 4 != 0)
    return talvo::fail("entropy must be 16, 20, 24, 28 or 32 bytes");
  // The checksum is the first entropy_bits / 32 bits of SHA-256(entropy).
  Hash256 check = sha256(entropy);
  // Room for 32 bytes of entropy and one checksum byte, of which at most 8 bits are used.
  platform::SecretBuffer bits(33);
  (void)bits.append(entropy);
  (void)bits.push_back(check[0]);
  // 16 bytes give 128 + 4 bits, or 12 words; 32 bytes give 256 + 8 bits, or 24 words.
  std::size_t word_count = (entropy.size() * 8 + entropy.size() / 4) / 11;

  const auto& words = bip39_english_words();
  platform::SecretBuffer phrase(word_count * (longest_word + 1));
  for (std::size_t w = 0; w < word_count; ++w) {
    std::size_t index = 0;
    // Eleven bits, highest first, give an index from 0 to 2047.
    for (std::size_t b = 0; b < 11; ++b) index = index << 1 | bit_at(bits.data(), w * 11 + b);
    if (w > 0) (void)phrase.push_back(' ');
    (void)phrase.append(words[index]);
  }
  return phrase;
}

// Accepts 12, 15, 18, 21 or 24 words. Twelve words carry 132 bits: 4 of checksum and 128 of
// entropy, or 16 bytes.
talvo::Result<Mnemonic> parse_mnemonic(std::string_view text) {
  auto normalised = nfkd(text);
  if (!normalised) return std::unexpected(normalised.error());
  std::vector<std::string_view> pieces = platform::split_at_white_space(normalised->as_string_view());
  std::size_t count = pieces.size();
  if (count < 12 || count > max_words || count % 3 != 0)
    return talvo::fail("mnemonic has an invalid word count: " + std::to_string(count));

  std::size_t total_bits = count * 11;
  std::size_t checksum_bits = count / 3;
  std::size_t entropy_bytes = (total_bits - checksum_bits) / 8;
  // Bits are only ever switched on below, so the buffer has to start as zeros.
  platform::SecretBuffer bits(33);
  (void)bits.resize(33);
  Mnemonic out;
  // The phrase is rebuilt with single spaces, so the white space in the input does not affect the
  // seed. It cannot outgrow the normalised text, which has at least one separator between words.
  out.phrase = platform::SecretBuffer(normalised->size());
  for (std::size_t w = 0; w < count; ++w) {
    int index = word_index(pieces[w]);
    if (index < 0) return talvo::fail("mnemonic contains an unknown word (word " + std::to_string(w) + ")");
    for (std::size_t b = 0; b < 11; ++b)
      if ((index >> (10 - b)) & 1) set_bit(bits.data(), w * 11 + b);
    if (w > 0) (void)out.phrase.push_back(' ');
    (void)out.phrase.append(pieces[w]);
  }
  Hash256 check = sha256(ByteView(bits.data(), entropy_bytes));
  // The checksum bits follow directly after the entropy and are compared with the leading bits of
  // its hash.
  for (std::size_t b = 0; b < checksum_bits; ++b)
    if (bit_at(check.data(), b) != bit_at(bits.data(), entropy_bytes * 8 + b))
      return talvo::fail("the mnemonic has an invalid checksum");
  out.entropy = platform::SecretBuffer::copy_of(ByteView(bits.data(), entropy_bytes));
  out.word_count = count;
  return out;
}

// The passphrase is normalised here, while the phrase already was during parsing. A mistyped
// passphrase is not detected: it simply gives a different seed.
talvo::Result<platform::SecretBuffer> mnemonic_to_seed(const Mnemonic& mnemonic,
                                                       std::string_view passphrase) {
  auto normalised = nfkd(passphrase);
  if (!normalised) return std::unexpected(normalised.error());
  constexpr std::string_view prefix = "mnemonic";
  platform::SecretBuffer salt(prefix.size() + normalised->size());
  (void)salt.append(prefix);
  (void)salt.append(normalised->span());
  platform::SecretBuffer seed(64);
  (void)seed.resize(64);
  // The phrase is the password, and "mnemonic" followed by the passphrase is the salt. Changing
  // the 2048 rounds or the 64-byte length would give different wallets for existing phrases.
  pbkdf2_hmac_sha512(mnemonic.phrase.span(), salt.span(), 2048, seed.span());
  return seed;
}

}  // namespace bitcoin
