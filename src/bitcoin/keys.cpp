/*
 * Wraps libsecp256k1 for key parsing, signing and verification, and decodes WIF text. The calls
 * share one context, built and randomised on first use. The factories refuse bad bytes with an
 * error, which is why key derivation and signing treat a later library failure as impossible and
 * abort. Signing passes its result through the verifier before returning it.
 */
#include "bitcoin/keys.h"

#include <secp256k1.h>
#include <sodium.h>

#include <cstdlib>
#include <cstring>

#include "bitcoin/base58.h"
#include "bitcoin/hash.h"
#include "platform/secure_random.h"

namespace bitcoin {
namespace {

secp256k1_context* create_context() {
  secp256k1_context* context = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
  if (context == nullptr) std::abort();
  // Randomisation blinds the signing and key-generation arithmetic against
  // side channels.
  std::array<std::uint8_t, 32> seed{};
  platform::fill_secure_random(seed);
  if (secp256k1_context_randomize(context, seed.data()) != 1) std::abort();
  // The blinding helps only while its seed stays unknown, so the seed is wiped.
  sodium_memzero(seed.data(), seed.size());
  return context;
}

// A function-local static is initialised once even when threads race for it, so no caller sees the
// context before it is randomised.
secp256k1_context* context() {
  static secp256k1_context* instance = create_context();
  return instance;
}

bool has_low_r(const secp256k1_ecdsa_signature& signature) {
  std::array<std::uint8_t, 64> compact{};
  // The compact form is R then S, each 32 big-endian bytes, so byte 0 is the top byte of R.
  secp256k1_ecdsa_signature_serialize_compact(context(), compact.data(), &signature);
  // R in 32 bytes of DER needs its top bit clear (no sign padding byte).
  return compact[0] < 0x80;
}

}  // namespace

const secp256k1_context_struct* secp_context() { return context(); }

talvo::Result<PublicKey> PublicKey::from_bytes(ByteView bytes) {
  secp256k1_pubkey point;
  if ((bytes.size() != 33 && bytes.size() != 65) ||
      secp256k1_ec_pubkey_parse(context(), &point, bytes.data(), bytes.size()) != 1)
    return talvo::fail(INVALID_PUBLIC_KEY);
  // Both accepted lengths end up in the same 33-byte form, so two encodings of one point compare
  // equal and hash alike.
  PublicKey key;
  std::size_t length = key.bytes_.size();
  secp256k1_ec_pubkey_serialize(context(), key.bytes_.data(), &length, &point, SECP256K1_EC_COMPRESSED);
  return key;
}

Hash160 PublicKey::hash() const { return hash160(bytes_); }

talvo::Result<PrivateKey> PrivateKey::from_bytes(ByteView bytes) {
  if (bytes.size() != size) return talvo::fail("private key must be 32 bytes");
  // Refuses zero and values not below the curve order. The constructor is private, so keys built
  // from bytes have to pass this test.
  if (secp256k1_ec_seckey_verify(context(), bytes.data()) != 1)
    return talvo::fail("private key is out of range");
  return PrivateKey(platform::SecretBuffer::copy_of(bytes));
}

PublicKey PrivateKey::public_key() const {
  secp256k1_pubkey point;
  // The key was range-checked when it was made; failure is impossible.
  if (secp256k1_ec_pubkey_create(context(), &point, secret_.data()) != 1) std::abort();
  std::array<std::uint8_t, PublicKey::size> compressed{};
  std::size_t length = compressed.size();
  secp256k1_ec_pubkey_serialize(context(), compressed.data(), &length, &point, SECP256K1_EC_COMPRESSED);
  // PublicKey's bytes are private to it, so the result goes through its factory, which accepts the
  // encoding just made.
  return *PublicKey::from_bytes(compressed);
}

Bytes sign_ecdsa_low_r(const PrivateKey& key, const Hash256& hash) {
  secp256k1_ecdsa_signature signature;
  std::array<std::uint8_t, 32> extra_entropy{};
  std::uint32_t counter = 0;
  bool ok = secp256k1_ecdsa_sign(context(), &signature, hash.data(), key.bytes().data(),
                                 secp256k1_nonce_function_rfc6979, nullptr) == 1;
  // About half of all nonces give a high R, so two attempts are typical. RFC 6979 is
  // deterministic: without a changed counter each retry would produce the same signature. Counter
  // 258 is stored as 02 01 00 00.
  while (ok && !has_low_r(signature)) {
    ++counter;
    // Little-endian counter in the first four bytes, as the reference client.
    for (int i = 0; i < 4; ++i) extra_entropy[i] = static_cast<std::uint8_t>(counter >> (8 * i));
    ok = secp256k1_ecdsa_sign(context(), &signature, hash.data(), key.bytes().data(),
                              secp256k1_nonce_function_rfc6979, extra_entropy.data()) == 1;
  }
  // Signing a valid key cannot fail; a signature that does not verify would
  // mean faulty arithmetic, and publishing it could leak the key.
  if (!ok) std::abort();
  // Room for the longest DER form: 6 bytes of framing plus two 33-byte integers make 72. The
  // serialiser then sets length to the size really used.
  Bytes der(72);
  std::size_t length = der.size();
  secp256k1_ecdsa_signature_serialize_der(context(), der.data(), &length, &signature);
  der.resize(length);
  if (!verify_ecdsa(key.public_key(), hash, der)) std::abort();
  return der;
}

bool verify_ecdsa(const PublicKey& key, const Hash256& hash, ByteView der) {
  // Two 256-bit integers never need more than 72 bytes, which is also the size of the canonical
  // buffer below.
  if (der.empty() || der.size() > 72) return false;
  secp256k1_pubkey point;
  if (secp256k1_ec_pubkey_parse(context(), &point, key.bytes().data(), key.bytes().size()) != 1) return false;
  secp256k1_ecdsa_signature signature;
  if (secp256k1_ecdsa_signature_parse_der(context(), &signature, der.data(), der.size()) != 1) return false;
  // Re-serialising catches encodings the lax parser accepted but strict DER
  // forbids (extra padding, wrong lengths).
  std::array<std::uint8_t, 72> canonical{};
  std::size_t length = canonical.size();
  secp256k1_ecdsa_signature_serialize_der(context(), canonical.data(), &length, &signature);
  if (length != der.size() || std::memcmp(canonical.data(), der.data(), length) != 0) return false;
  // The library accepts only low-S signatures, so a high S fails here without a separate test.
  return secp256k1_ecdsa_verify(context(), &signature, hash.data(), &point) == 1;
}

talvo::Result<WifKey> decode_wif(std::string_view wif) {
  auto payload = decode_base58check(wif, 34);
  if (!payload) return std::unexpected(payload.error());
  // The secret moves into wiped memory and the plain copy is cleared before any of the checks
  // below can return.
  platform::SecretBuffer data = platform::SecretBuffer::copy_of(*payload);
  sodium_memzero(payload->data(), payload->size());
  auto bytes = data.span();
  // The payload is a version byte, the 32-byte key and, when the public key is to be compressed, a
  // trailing 0x01: 33 or 34 bytes.
  bool compressed = bytes.size() == 34 && bytes[33] == 0x01;
  if (bytes.size() != 33 && !compressed) return talvo::fail("invalid WIF key length");
  NetworkKind network;
  if (bytes[0] == 0x80)
    network = NetworkKind::Bitcoin;
  else if (bytes[0] == 0xef)
    network = NetworkKind::Signet;
  else
    return talvo::fail("invalid WIF key version");
  auto key = PrivateKey::from_bytes(bytes.subspan(1, 32));
  if (!key) return std::unexpected(key.error());
  return WifKey{std::move(*key), compressed, network};
}

}  // namespace bitcoin
