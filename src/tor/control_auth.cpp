// SAFECOOKIE hashes with libsodium's HMAC-SHA256, and the control reply readers.
#include "tor/control_auth.h"

#include <sodium.h>

#include <cstdlib>

namespace tor {

namespace {

// Computes and checks SAFECOOKIE proofs and reads control replies, working only on the bytes and
// text it is given. In an exchange, the reply line goes through parse_authchallenge_reply, its
// server nonce feeds safecookie_server_hash, and same_hash compares the result with the server's
// hash. A match must come before safecookie_controller_hash is sent. The readers are strict: a
// reply of another form gives nothing rather than a partial result.
constexpr std::string_view SERVER_TO_CONTROLLER_KEY =
    "Tor safe cookie authentication server-to-controller hash";
// A separate key for each direction makes the two hashes differ over the same cookie and nonces,
// so a hash sent by one side cannot be returned as the other's proof.
constexpr std::string_view CONTROLLER_TO_SERVER_KEY =
    "Tor safe cookie authentication controller-to-server hash";

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Exactly out.size() bytes of hex.
bool decode_hex(std::string_view text, std::span<std::uint8_t> out) {
  // The exact length is checked first, so both digit reads in the loop stay inside the text. On a
  // bad digit the bytes before it have already been written, so callers must drop the output on
  // false.
  if (text.size() != out.size() * 2) return false;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int high = hex_digit(text[2 * i]);
    const int low = hex_digit(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    // "2B" gives 2 * 16 + 11 = 43.
    out[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return true;
}

SafeCookieHash safecookie_hash(std::string_view key, std::span<const std::uint8_t> cookie,
                               const SafeCookieNonce& client_nonce, const SafeCookieNonce& server_nonce) {
  // sodium_init is idempotent and thread-safe; without it no library call is safe.
  if (sodium_init() < 0) std::abort();
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
  // The three updates hash the same bytes as one joined buffer would. Their order is part of the
  // protocol; swapping the nonces gives a hash the other side does not compute.
  crypto_auth_hmacsha256_update(&state, cookie.data(), cookie.size());
  crypto_auth_hmacsha256_update(&state, client_nonce.data(), client_nonce.size());
  crypto_auth_hmacsha256_update(&state, server_nonce.data(), server_nonce.size());
  SafeCookieHash hash;
  crypto_auth_hmacsha256_final(&state, hash.data());
  // The state holds the keyed pads derived from the cookie.
  sodium_memzero(&state, sizeof state);
  return hash;
}

}  // namespace

std::optional<AuthChallengeReply> parse_authchallenge_reply(std::string_view line) {
  constexpr std::string_view hash_key = "250 AUTHCHALLENGE SERVERHASH=";
  constexpr std::string_view nonce_key = " SERVERNONCE=";
  constexpr std::size_t hex_size = 64;
  // 29 + 64 + 13 + 64 = 170 characters. With the length fixed, the substr positions below are in
  // range and nothing can follow the second nonce.
  if (line.size() != hash_key.size() + hex_size + nonce_key.size() + hex_size) return std::nullopt;
  if (!line.starts_with(hash_key) || line.substr(hash_key.size() + hex_size, nonce_key.size()) != nonce_key) {
    return std::nullopt;
  }
  AuthChallengeReply reply;
  if (!decode_hex(line.substr(hash_key.size(), hex_size), reply.server_hash) ||
      !decode_hex(line.substr(line.size() - hex_size), reply.server_nonce)) {
    return std::nullopt;
  }
  return reply;
}

SafeCookieHash safecookie_server_hash(std::span<const std::uint8_t> cookie,
                                      const SafeCookieNonce& client_nonce,
                                      const SafeCookieNonce& server_nonce) {
  return safecookie_hash(SERVER_TO_CONTROLLER_KEY, cookie, client_nonce, server_nonce);
}

SafeCookieHash safecookie_controller_hash(std::span<const std::uint8_t> cookie,
                                          const SafeCookieNonce& client_nonce,
                                          const SafeCookieNonce& server_nonce) {
  return safecookie_hash(CONTROLLER_TO_SERVER_KEY, cookie, client_nonce, server_nonce);
}

bool same_hash(const SafeCookieHash& a, const SafeCookieHash& b) {
  // crypto_verify_32 reads exactly 32 bytes from each side, the size of SafeCookieHash, and
  // returns 0 when they are equal.
  return crypto_verify_32(a.data(), b.data()) == 0;
}

std::string hex_upper(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    text += digits[byte >> 4];
    text += digits[byte & 0xF];
  }
  return text;
}

std::optional<std::string_view> getinfo_value(std::string_view reply, std::string_view key) {
  for (std::size_t line = 0; line < reply.size();) {
    const std::size_t end = reply.find("\r\n", line);
    if (end == std::string_view::npos) return std::nullopt;  // cut off
    const std::string_view text = reply.substr(line, end - line);
    // The strict size test guarantees a character after the key. Requiring '=' there keeps a key
    // from matching a longer one that begins with it. For process/pid, 11 characters, '=' is at
    // index 15 and the value starts at 16; the value is a view into the reply.
    if (text.size() > 4 + key.size() && text.starts_with("250-") && text.substr(4, key.size()) == key &&
        text[4 + key.size()] == '=') {
      return text.substr(5 + key.size());
    }
    line = end + 2;
  }
  return std::nullopt;
}

std::optional<std::int64_t> parse_process_id(std::string_view value) {
  // Eighteen digits always fit in 64 bits; real ids are far shorter.
  if (value.empty() || value.size() > 18) return std::nullopt;
  std::int64_t id = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + (c - '0');
  }
  return id;
}

std::optional<std::vector<std::string>> parse_listener_list(std::string_view value) {
  std::vector<std::string> entries;
  std::size_t at = 0;
  while (at < value.size()) {
    if (!entries.empty()) {
      // Entries after the first need exactly one space before the quote. A trailing space passes
      // here but fails the next check, where no quote follows.
      if (value[at] != ' ') return std::nullopt;
      ++at;
    }
    if (at >= value.size() || value[at] != '"') return std::nullopt;
    const std::size_t close = value.find('"', at + 1);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view entry = value.substr(at + 1, close - at - 1);
    // Tor escapes unusual characters with a backslash; an address has none.
    for (char c : entry) {
      // The cast keeps bytes from 0x80 up from counting as control characters where char is
      // signed.
      if (c == '\\' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    }
    entries.emplace_back(entry);
    at = close + 1;
  }
  // An empty value skips the loop and gives an empty list, which is distinct from nothing.
  return entries;
}

}  // namespace tor
