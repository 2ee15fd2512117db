// secp256k1 keys: private keys in wiped memory, compressed public keys, ECDSA
// signatures with low-R grinding, and WIF decoding.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "bitcoin/bytes.h"
#include "bitcoin/network.h"
#include "platform/result.h"
#include "platform/secret_buffer.h"

struct secp256k1_context_struct;

namespace bitcoin {

// The process-wide secp256k1 context, created and randomised with operating
// system random bytes on first use (thread-safe).
const secp256k1_context_struct* secp_context();

// The refusal of bytes that are no point on the curve.
inline constexpr const char* INVALID_PUBLIC_KEY = "invalid public key";

class PublicKey {
 public:
  static constexpr std::size_t size = 33;
  // Accepts the compressed (33-byte) and uncompressed (65-byte) encodings of a
  // point on the curve and keeps the compressed form.
  static talvo::Result<PublicKey> from_bytes(ByteView bytes);

  const std::array<std::uint8_t, size>& bytes() const { return bytes_; }
  ByteView view() const { return bytes_; }
  Hash160 hash() const;  // HASH160 of the compressed encoding
  bool operator==(const PublicKey&) const = default;

 private:
  std::array<std::uint8_t, size> bytes_{};
};

class PrivateKey {
 public:
  static constexpr std::size_t size = 32;
  // A 32-byte big-endian scalar in [1, n-1].
  static talvo::Result<PrivateKey> from_bytes(ByteView bytes);

  ByteView bytes() const { return secret_.span(); }
  PublicKey public_key() const;

 private:
  explicit PrivateKey(platform::SecretBuffer secret) : secret_(std::move(secret)) {}
  platform::SecretBuffer secret_;
};

// ECDSA over a 32-byte message hash (RFC 6979 nonces). Like the reference
// client, signs again with an extra-entropy counter until R encodes in 32
// bytes, so every signature is at most 71 bytes in DER. The result is the DER
// encoding with low S.
Bytes sign_ecdsa_low_r(const PrivateKey& key, const Hash256& hash);
// Strict DER and low S, as the network's standardness rules require.
bool verify_ecdsa(const PublicKey& key, const Hash256& hash, ByteView der);

struct WifKey {
  PrivateKey key;
  bool compressed;
  NetworkKind network;  // Signet for the test-network prefix
};
talvo::Result<WifKey> decode_wif(std::string_view wif);

}  // namespace bitcoin
