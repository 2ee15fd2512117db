// BIP32 hierarchical deterministic keys: the master key of a seed, private and
// public child derivation, derivation paths, and the xprv/xpub (mainnet) and
// tprv/tpub (test networks) text forms.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bitcoin/bytes.h"
#include "bitcoin/keys.h"
#include "bitcoin/network.h"
#include "platform/result.h"
#include "platform/secret_buffer.h"

namespace bitcoin {

constexpr std::uint32_t hardened_bit = 0x80000000u;
constexpr std::uint32_t hardened(std::uint32_t index) { return index | hardened_bit; }

using DerivationPath = std::vector<std::uint32_t>;
using ChainCode = std::array<std::uint8_t, 32>;
using Fingerprint = std::array<std::uint8_t, 4>;

// The chain code of an extended private key: with the key it derives every
// child, so it is wiped when it goes out of scope like the key itself.
struct SecretChainCode : ChainCode {
  SecretChainCode() = default;
  SecretChainCode(const SecretChainCode&) = default;
  SecretChainCode& operator=(const SecretChainCode&) = default;
  ~SecretChainCode();
};

// "m", "m/84'/0'/0'/0", with ' or h (or H) marking hardened steps. Each index
// is below 2^31 before hardening.
talvo::Result<DerivationPath> parse_derivation_path(std::string_view text);
// The form "m/84'/0'/0'".
std::string format_derivation_path(const DerivationPath& path);

struct ExtendedPublicKey {
  std::uint8_t depth = 0;
  Fingerprint parent_fingerprint{};
  std::uint32_t child_number = 0;
  ChainCode chain_code{};
  PublicKey key;

  // The first four bytes of HASH160 of the public key.
  Fingerprint fingerprint() const;
  // Non-hardened indexes only; fails for the (vanishingly rare) invalid child.
  talvo::Result<ExtendedPublicKey> derive_child(std::uint32_t index) const;
  talvo::Result<ExtendedPublicKey> derive_path(const DerivationPath& path) const;
  // The 78-byte serialisation with the xpub or tpub version.
  Bytes serialize(NetworkKind network) const;
  std::string to_base58(NetworkKind network) const;
};

// Many non-hardened children of one extended public key, as a scan needs them:
// the parent's point is parsed once and a child's key is not parsed back, so a
// child costs one point addition. Gives the same keys as derive_child.
class PublicChildDeriver {
 public:
  static talvo::Result<PublicChildDeriver> of(const ExtendedPublicKey& parent);
  // The compressed public key of child `index` (non-hardened); fails for the
  // (vanishingly rare) invalid child.
  talvo::Result<std::array<std::uint8_t, PublicKey::size>> child_key(std::uint32_t index) const;

 private:
  ChainCode chain_code_{};
  std::array<std::uint8_t, PublicKey::size> key_{};
  std::array<unsigned char, 64> point_{};  // key_ parsed (secp256k1_pubkey)
};

struct ExtendedPrivateKey {
  std::uint8_t depth = 0;
  Fingerprint parent_fingerprint{};
  std::uint32_t child_number = 0;
  SecretChainCode chain_code{};
  PrivateKey key;

  // The master key: HMAC-SHA512 keyed with "Bitcoin seed" over a seed of 16 to
  // 64 bytes.
  static talvo::Result<ExtendedPrivateKey> from_seed(ByteView seed);

  ExtendedPublicKey to_public() const;
  Fingerprint fingerprint() const;
  talvo::Result<ExtendedPrivateKey> derive_child(std::uint32_t index) const;
  talvo::Result<ExtendedPrivateKey> derive_path(const DerivationPath& path) const;
  ExtendedPrivateKey clone() const;
  // The 78-byte serialisation and its Base58Check text, with the xprv or tprv
  // version; both are secrets and stay in wiped memory.
  platform::SecretBuffer serialize(NetworkKind network) const;
  platform::SecretBuffer to_base58(NetworkKind network) const;
};

struct ParsedExtendedPrivateKey {
  ExtendedPrivateKey key;
  NetworkKind network;  // Signet for the tprv version
};
struct ParsedExtendedPublicKey {
  ExtendedPublicKey key;
  NetworkKind network;  // Signet for the tpub version
};

// Both parsers check the checksum, the length, the version, the depth-zero
// rules and the key material.
talvo::Result<ParsedExtendedPrivateKey> parse_extended_private_key(std::string_view text);
talvo::Result<ParsedExtendedPublicKey> parse_extended_public_key(std::string_view text);

}  // namespace bitcoin
