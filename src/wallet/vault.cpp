/*
 * Turns a recovery phrase and a password into an encrypted wallet file and back. Creating checks
 * the phrase, writes it as a JSON payload, seals that and stores the image under a name that must
 * be free; opening goes the other way and ends in build_wallet. Both directions derive the key
 * from the password and the salt held in the image, so the salt has to be in place before the key
 * is made. Plaintext and keys are kept in SecretBuffers and dropped once the next step is done
 * with them.
 */
#include "wallet/vault.h"

#include <sodium.h>

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "bitcoin/bip39.h"
#include "platform/file_io.h"
#include "platform/secure_random.h"
#include "platform/system_error.h"
#include "wallet/lifecycle.h"
#include "wallet/vault_payload.h"

namespace wallet {
namespace {

// Authenticated decryption cannot tell a wrong key from altered bytes, so one text has to cover
// both.
constexpr const char* DAMAGED_VAULT = "wrong password or damaged wallet file";
constexpr const char* VAULT_EXISTS = "wallet file already exists";

}  // namespace

talvo::Result<platform::SecretBuffer> derive_vault_key(std::string_view password,
                                                       std::span<const std::uint8_t> salt) {
  // A repeated call returns 1, which is fine; only a negative result means the library cannot be
  // used.
  if (sodium_init() < 0) std::abort();
  platform::SecretBuffer key(crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
  (void)key.resize(key.capacity());
  // Cleared first, or a value left by an earlier call could be reported as the cause. When nothing
  // has been set after a failure, running out of memory is assumed.
  errno = 0;
  if (crypto_pwhash(key.data(), key.size(), password.data(), password.size(), salt.data(),
                    VAULT_ARGON2_OPSLIMIT, VAULT_ARGON2_MEMLIMIT, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    // libsodium fails only for out-of-range lengths or when the memory cannot
    // be had, and reports which through errno.
    int code = errno != 0 ? errno : ENOMEM;
    return talvo::fail("Argon2 key derivation failed: " +
                       std::error_code(code, std::generic_category()).message());
  }
  return key;
}

talvo::Result<bitcoin::Bytes> seal_vault(std::span<const std::uint8_t> plaintext, std::string_view password) {
  // Sized for the whole file at once: a payload of 200 bytes gives 48 + 200 + 16 = 264 bytes.
  bitcoin::Bytes image(VAULT_HEADER_SIZE + plaintext.size() + VAULT_TAG_SIZE);
  std::memcpy(image.data(), VAULT_MAGIC.data(), VAULT_MAGIC.size());
  // Both spans point into the image, so the random bytes land directly in the header (salt at 8 to
  // 23, nonce at 24 to 47), and the key derivation and the cipher read the very bytes that are
  // stored.
  auto salt = std::span(image).subspan(8, VAULT_SALT_SIZE);
  auto nonce = std::span(image).subspan(8 + VAULT_SALT_SIZE, VAULT_NONCE_SIZE);
  // Salt first, then nonce; a failing random source stops the process.
  platform::fill_secure_random(salt);
  platform::fill_secure_random(nonce);

  auto key = derive_vault_key(password, salt);
  if (!key) return std::unexpected(key.error());
  unsigned long long sealed_length = 0;
  // The cipher writes behind the header and puts the tag after the ciphertext. No associated data
  // is given; decryption must give none either, or the tag would not match.
  int result = crypto_aead_xchacha20poly1305_ietf_encrypt(image.data() + VAULT_HEADER_SIZE, &sealed_length,
                                                          plaintext.data(), plaintext.size(), nullptr, 0,
                                                          nullptr, nonce.data(), key->data());
  // Cleared before the result is looked at, so the failure return drops the key as well.
  key->clear();
  if (result != 0 || sealed_length != plaintext.size() + VAULT_TAG_SIZE)
    return talvo::fail("encryption failed");
  return image;
}

talvo::Result<platform::SecretBuffer> decrypt_vault_image(std::span<const std::uint8_t> image,
                                                          const platform::SecretBuffer& key) {
  // The length has to be tested before the subtraction below, which would wrap for an image
  // shorter than header and tag. An image of exactly 64 bytes passes and stands for an empty
  // plaintext.
  if (image.size() < VAULT_MIN_SIZE || key.size() != crypto_aead_xchacha20poly1305_ietf_KEYBYTES)
    return talvo::fail(DAMAGED_VAULT);
  auto nonce = image.subspan(8 + VAULT_SALT_SIZE, VAULT_NONCE_SIZE);
  auto sealed = image.subspan(VAULT_HEADER_SIZE);
  platform::SecretBuffer plaintext(sealed.size() - VAULT_TAG_SIZE);
  unsigned long long length = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plaintext.data(), &length, nullptr, sealed.data(),
                                                 sealed.size(), nullptr, 0, nonce.data(), key.data()) != 0)
    return talvo::fail(DAMAGED_VAULT);
  (void)plaintext.resize(static_cast<std::size_t>(length));
  return plaintext;
}

talvo::Result<platform::SecretBuffer> unseal_vault(std::span<const std::uint8_t> image,
                                                   std::string_view password) {
  // Length and magic come before the key derivation, so a foreign file is turned away without the
  // cost of an Argon2 run. The length test also keeps the comparison of the magic and the salt's
  // span within the image.
  if (image.size() < VAULT_MIN_SIZE) return talvo::fail("wallet file is too short");
  if (!std::equal(VAULT_MAGIC.begin(), VAULT_MAGIC.end(), image.begin()))
    return talvo::fail("not a TALVO WALLET v0.1 Build 3 vault");
  auto key = derive_vault_key(password, image.subspan(8, VAULT_SALT_SIZE));
  if (!key) return std::unexpected(key.error());
  auto plaintext = decrypt_vault_image(image, *key);
  key->clear();
  return plaintext;
}

talvo::Result<void> create_vault(const std::filesystem::path& path, std::string_view phrase,
                                 std::string_view password, bitcoin::NetworkKind network) {
  std::error_code status_error;
  // Any entry counts, a dangling link or a folder included; a failing query
  // counts as no entry.
  auto status = std::filesystem::symlink_status(path, status_error);
  // An early answer that spares the slow key derivation. It does not settle the matter, since the
  // name can still be taken before the file is created; the outcome of the creation below decides.
  if (!status_error && status.type() != std::filesystem::file_type::not_found)
    return talvo::fail(VAULT_EXISTS);

  // Stored in the normalised form the reader expects back.
  auto mnemonic = bitcoin::parse_mnemonic(phrase);
  if (!mnemonic) return std::unexpected(mnemonic.error());
  platform::SecretBuffer plaintext = write_vault_payload(mnemonic->phrase.as_string_view(), network);
  auto image = seal_vault(plaintext.span(), password);
  // Drops the phrase in clear text before any file work starts, and before the sealing error is
  // returned.
  plaintext = platform::SecretBuffer();
  if (!image) return std::unexpected(image.error());

  std::filesystem::path folder = path.parent_path();
  // A bare file name has an empty parent path, and then there is no folder to create.
  if (!folder.empty()) {
    std::error_code folder_error;
    std::filesystem::create_directories(folder, folder_error);
    if (folder_error) return talvo::fail(platform::system_error_text(folder_error));
  }
  // Never replaces: of two writers racing for the name (the restore dialog
  // and a create job) exactly one succeeds, and the other learns why.
  auto created = platform::create_file_durably(path, *image);
  if (!created) return std::unexpected(created.error());
  // Losing the race gives the same text as the early check, so callers need to know only one.
  if (*created == platform::CreateOutcome::AlreadyExists) return talvo::fail(VAULT_EXISTS);
  return {};
}

talvo::Result<LoadedWallet> open_vault(const std::filesystem::path& path, std::string_view password) {
  auto image = platform::read_whole_file(path, VAULT_MAX_SIZE);
  if (!image) {
    // A file past the cap can only be a damaged vault; any other failure
    // keeps the system's own text.
    std::error_code size_error;
    const std::uintmax_t size = std::filesystem::file_size(path, size_error);
    if (!size_error && size > VAULT_MAX_SIZE) return talvo::fail(DAMAGED_VAULT);
    return std::unexpected(image.error());
  }
  auto plaintext = unseal_vault(*image, password);
  if (!plaintext) return std::unexpected(plaintext.error());
  auto payload = read_vault_payload(plaintext->as_string_view());
  *plaintext = platform::SecretBuffer();
  if (!payload) return std::unexpected(payload.error());
  // The phrase is parsed again although it was checked when written, so a payload that decrypts
  // but holds no valid phrase stops here, before a wallet is built from it.
  auto mnemonic = bitcoin::parse_mnemonic(payload->mnemonic.as_string_view());
  payload->mnemonic = platform::SecretBuffer();
  if (!mnemonic) return std::unexpected(mnemonic.error());
  return build_wallet(*mnemonic, payload->network);
}

}  // namespace wallet
