// BIP39 recovery phrases in the English word list: entropy to phrase, phrase
// parsing with NFKD normalisation and checksum, and the seed of a phrase.
// Every phrase, entropy and seed lives in wiped memory.
#pragma once

#include <cstddef>
#include <string_view>

#include "bitcoin/bytes.h"
#include "platform/result.h"
#include "platform/secret_buffer.h"

namespace bitcoin {

struct Mnemonic {
  // NFKD-normalised words joined by single spaces.
  platform::SecretBuffer phrase;
  platform::SecretBuffer entropy;
  std::size_t word_count = 0;
};

// 16, 20, 24, 28 or 32 bytes of entropy give 12 to 24 words.
talvo::Result<platform::SecretBuffer> mnemonic_from_entropy(ByteView entropy);

// NFKD-normalises the text, splits it into words at white space, looks each
// word up (exact match: no case folding) and checks the checksum. Errors:
// "mnemonic has an invalid word count: N",
// "mnemonic contains an unknown word (word I)" with I the zero-based index,
// "the mnemonic has an invalid checksum".
talvo::Result<Mnemonic> parse_mnemonic(std::string_view text);

// The 64-byte seed: PBKDF2-HMAC-SHA512, 2048 rounds, over the phrase with the
// salt "mnemonic" + NFKD(passphrase).
talvo::Result<platform::SecretBuffer> mnemonic_to_seed(const Mnemonic& mnemonic, std::string_view passphrase);

// Unicode compatibility decomposition (NFKD) into wiped memory. Fails for text
// that is not valid UTF-8.
talvo::Result<platform::SecretBuffer> nfkd(std::string_view text);

}  // namespace bitcoin
