// Vault file images. Key derivation (Argon2id, 64 MiB) is far too slow to run
// per input, so the key of one fixed password and salt is derived once; the
// seeds are vaults sealed with that salt. Every image goes through the checks
// that come before key derivation and through decryption with that key; what
// decrypts goes on as opening a vault does (payload, phrase, wallet).
#include <algorithm>
#include <array>
#include <utility>

#include "bitcoin/bip39.h"
#include "fuzz_check.h"
#include "wallet/lifecycle.h"
#include "wallet/vault.h"
#include "wallet/vault_payload.h"

namespace {

// The seeds' password and salt (tests/fuzz/make_seeds.py writes them).
constexpr std::string_view PASSWORD = "fuzz vault password";
constexpr std::array<std::uint8_t, wallet::VAULT_SALT_SIZE> SALT = {
    0x74, 0x61, 0x6c, 0x76, 0x6f, 0x2d, 0x66, 0x75, 0x7a, 0x7a, 0x2d, 0x73, 0x61, 0x6c, 0x74, 0x21};

const platform::SecretBuffer& fixed_key() {
  static const platform::SecretBuffer key = [] {
    auto derived = wallet::derive_vault_key(PASSWORD, SALT);
    FUZZ_CHECK(derived.has_value());
    return std::move(*derived);
  }();
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> image(data, size);
  const bool framed = size >= wallet::VAULT_MIN_SIZE &&
                      std::equal(wallet::VAULT_MAGIC.begin(), wallet::VAULT_MAGIC.end(), data);
  // Without the frame the file is refused before any key is derived.
  if (!framed) FUZZ_CHECK(!wallet::unseal_vault(image, PASSWORD).has_value());

  const auto plaintext = wallet::decrypt_vault_image(image, fixed_key());
  if (!plaintext) return 0;
  FUZZ_CHECK(size >= wallet::VAULT_MIN_SIZE &&
             plaintext->size() == size - wallet::VAULT_HEADER_SIZE - wallet::VAULT_TAG_SIZE);
  const auto payload = wallet::read_vault_payload(plaintext->as_string_view());
  if (!payload) return 0;
  const auto mnemonic = bitcoin::parse_mnemonic(payload->mnemonic.as_string_view());
  if (!mnemonic) return 0;
  FUZZ_CHECK(wallet::build_wallet(*mnemonic, payload->network).has_value());
  return 0;
}
