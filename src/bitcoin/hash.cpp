#include "bitcoin/hash.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdlib>

namespace bitcoin {
namespace {

// A failing digest call means OpenSSL is unusable (allocation failure or a
// missing algorithm); continuing would produce wrong keys, so stop.
void check(int ok) {
  if (ok != 1) std::abort();
}

template <std::size_t N>
std::array<std::uint8_t, N> digest(const EVP_MD* md, ByteView data) {
  std::array<std::uint8_t, N> out{};
  unsigned int len = 0;
  check(EVP_Digest(data.data(), data.size(), out.data(), &len, md, nullptr));
  return out;
}

const EVP_MD* ripemd160_md() {
  // OpenSSL 3 keeps RIPEMD-160 in its default provider since 3.0.7; fetch it
  // once and keep the handle for the life of the program.
  static EVP_MD* md = EVP_MD_fetch(nullptr, "RIPEMD160", nullptr);
  if (md == nullptr) std::abort();
  return md;
}

}  // namespace

Hash256 sha256(ByteView data) { return digest<32>(EVP_sha256(), data); }

Hash256 sha256d(ByteView data) {
  Hash256 first = sha256(data);
  return sha256(first);
}

Hash160 ripemd160(ByteView data) { return digest<20>(ripemd160_md(), data); }

Hash160 hash160(ByteView data) {
  Hash256 first = sha256(data);
  return ripemd160(first);
}

std::array<std::uint8_t, 64> hmac_sha512(ByteView key, ByteView data) {
  std::array<std::uint8_t, 64> out{};
  unsigned int len = 0;
  if (HMAC(EVP_sha512(), key.data(), static_cast<int>(key.size()), data.data(), data.size(), out.data(),
           &len) == nullptr)
    std::abort();
  return out;
}

void pbkdf2_hmac_sha512(ByteView password, ByteView salt, unsigned iterations, std::span<std::uint8_t> out) {
  check(PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()), static_cast<int>(password.size()),
                          salt.data(), static_cast<int>(salt.size()), static_cast<int>(iterations),
                          EVP_sha512(), static_cast<int>(out.size()), out.data()));
}

}  // namespace bitcoin
