// The recovery phrase check of the restore dialog and the vault reader:
// NFKD normalisation, word lookup and checksum. A phrase that passes must be
// the phrase of its own entropy.
#include "bitcoin/bip39.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  (void)bitcoin::nfkd(text);
  const auto mnemonic = bitcoin::parse_mnemonic(text);
  if (!mnemonic) {
    FUZZ_CHECK(!mnemonic.error().message.empty());
    return 0;
  }
  FUZZ_CHECK(mnemonic->word_count >= 12 && mnemonic->word_count <= 24 && mnemonic->word_count % 3 == 0);
  FUZZ_CHECK(mnemonic->entropy.size() == mnemonic->word_count * 4 / 3);
  const auto phrase = bitcoin::mnemonic_from_entropy(mnemonic->entropy.span());
  FUZZ_CHECK(phrase && phrase->as_string_view() == mnemonic->phrase.as_string_view());
  return 0;
}
