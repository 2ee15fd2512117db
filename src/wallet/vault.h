// The vault file: the recovery phrase and network, encrypted under a key
// derived from the password. Layout, in bytes:
//   0   8  magic "TALVOW03"
//   8  16  Argon2id salt
//  24  24  XChaCha20-Poly1305 nonce
//  48   n  ciphertext of the VaultPayload JSON
//  48+n 16 Poly1305 tag
// Argon2id v0x13, 64 MiB, 3 passes, 1 lane, 32-byte key; the password's bytes
// exactly as typed. The header is not associated data: a changed salt or nonce
// already changes the key or the keystream.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "bitcoin/bytes.h"
#include "bitcoin/network.h"
#include "platform/result.h"
#include "platform/secret_buffer.h"
#include "wallet/loaded_wallet.h"

namespace wallet {

inline constexpr std::string_view VAULT_MAGIC = "TALVOW03";
inline constexpr std::size_t VAULT_SALT_SIZE = 16;
inline constexpr std::size_t VAULT_NONCE_SIZE = 24;
inline constexpr std::size_t VAULT_TAG_SIZE = 16;
inline constexpr std::size_t VAULT_HEADER_SIZE = 8 + VAULT_SALT_SIZE + VAULT_NONCE_SIZE;
inline constexpr std::size_t VAULT_MIN_SIZE = VAULT_HEADER_SIZE + VAULT_TAG_SIZE;
// Far above any real vault (a few hundred bytes); bounds what a damaged or
// foreign file can make us read.
inline constexpr std::size_t VAULT_MAX_SIZE = 1 << 20;

inline constexpr unsigned long long VAULT_ARGON2_OPSLIMIT = 3;
inline constexpr std::size_t VAULT_ARGON2_MEMLIMIT = 64u * 1024 * 1024;

// Writes a new vault for a valid BIP39 phrase (stored in its normalised
// single-spaced form). Fails with "wallet file already exists" when anything
// is at `path`, also when another writer creates it meanwhile: an existing
// vault is never replaced. Creates the parent folders; writes through a
// temporary "<stem>.tmp-<random>" so a failure never leaves a partial vault,
// and removes such files left by attempts that died.
talvo::Result<void> create_vault(const std::filesystem::path& path, std::string_view phrase,
                                 std::string_view password, bitcoin::NetworkKind network);

// Reads, decrypts and checks the vault and builds the wallet for the network
// stored in it.
talvo::Result<LoadedWallet> open_vault(const std::filesystem::path& path, std::string_view password);

// The building blocks of the two operations, usable on their own.
// The 32-byte key of a password and a salt.
talvo::Result<platform::SecretBuffer> derive_vault_key(std::string_view password,
                                                       std::span<const std::uint8_t> salt);
// Decrypts a whole file image with an already derived key (the image must
// hold at least the header and the tag).
talvo::Result<platform::SecretBuffer> decrypt_vault_image(std::span<const std::uint8_t> image,
                                                          const platform::SecretBuffer& key);
// The file image for a plaintext: magic, fresh salt, fresh nonce, ciphertext
// and tag.
talvo::Result<bitcoin::Bytes> seal_vault(std::span<const std::uint8_t> plaintext, std::string_view password);
// The plaintext of a file image (length, magic, key derivation, tag checks).
talvo::Result<platform::SecretBuffer> unseal_vault(std::span<const std::uint8_t> image,
                                                   std::string_view password);

}  // namespace wallet
