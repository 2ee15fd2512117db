// The hash functions of Bitcoin and BIP32/BIP39, on OpenSSL's EVP interface.
#pragma once

#include <array>
#include <cstdint>

#include "bitcoin/bytes.h"

namespace bitcoin {

Hash256 sha256(ByteView data);
// SHA-256 of SHA-256: txids, block hashes, base58check and merkle nodes.
Hash256 sha256d(ByteView data);
Hash160 ripemd160(ByteView data);
// RIPEMD-160 of SHA-256: public key and script hashes.
Hash160 hash160(ByteView data);
std::array<std::uint8_t, 64> hmac_sha512(ByteView key, ByteView data);
// BIP39 seed stretching; the output is as long as `out`.
void pbkdf2_hmac_sha512(ByteView password, ByteView salt, unsigned iterations, std::span<std::uint8_t> out);

}  // namespace bitcoin
