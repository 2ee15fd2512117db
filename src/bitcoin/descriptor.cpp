/*
 * Builds wpkh descriptors for an account key, and computes and checks their eight-character
 * checksums. The checksum runs each character's position in the input alphabet through a
 * polynomial remainder, and both builders append the result to the body they assemble. The private
 * builder works in a SecretBuffer because its text contains the private key.
 */
#include "bitcoin/descriptor.h"

namespace bitcoin {
namespace {

// The order is part of the checksum: a position's low five bits are the symbol and the rest is a
// group number from 0 to 2.
constexpr std::string_view input_charset =
    "0123456789()[],'/*abcdefgh@:$%{}"
    "IJKLMNOPQRSTUVWXYZ&+-.;<=>?!^_|~"
    "ijklmnopqrstuvwxyzABCDEFGH`#\"\\ ";
constexpr std::string_view checksum_charset = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";

// Shifts a five-bit symbol into a 40-bit remainder; each set bit among the five pushed out folds
// in its own generator constant.
std::uint64_t polymod(std::uint64_t c, int value) {
  std::uint8_t top = static_cast<std::uint8_t>(c >> 35);
  c = ((c & 0x7ffffffffULL) << 5) ^ static_cast<std::uint64_t>(value);
  if (top & 1) c ^= 0xf5dee51989ULL;
  if (top & 2) c ^= 0xa9fdca3312ULL;
  if (top & 4) c ^= 0x1bab10e32dULL;
  if (top & 8) c ^= 0x3706b1677aULL;
  if (top & 16) c ^= 0x644d626ffdULL;
  return c;
}

std::string origin_text(const KeyOrigin& origin) {
  std::string path = format_derivation_path(origin.path);  // "m/84'/0'/0'"
  // Dropping the leading "m" lets the path follow the fingerprint directly.
  return "[" + to_hex(origin.master_fingerprint) + path.substr(1) + "]";
}

}  // namespace

std::optional<std::string> descriptor_checksum(std::string_view descriptor) {
  std::uint64_t c = 1;
  int group = 0, group_count = 0;
  for (char ch : descriptor) {
    std::size_t position = input_charset.find(ch);
    if (position == std::string_view::npos) return std::nullopt;
    c = polymod(c, static_cast<int>(position & 31));
    // Three group numbers pack into one extra symbol in base 3: groups 1, 0 and 2 give 1 × 9 + 0 ×
    // 3 + 2 = 11.
    group = group * 3 + static_cast<int>(position >> 5);
    if (++group_count == 3) {
      c = polymod(c, group);
      group = 0;
      group_count = 0;
    }
  }
  if (group_count > 0) c = polymod(c, group);
  // Eight zero symbols reserve the places of the checksum characters, which are read out below
  // from the top five bits down.
  for (int i = 0; i < 8; ++i) c = polymod(c, 0);
  c ^= 1;
  std::string out(8, ' ');
  for (int i = 0; i < 8; ++i) out[i] = checksum_charset[(c >> (5 * (7 - i))) & 31];
  return out;
}

talvo::Result<std::string_view> strip_descriptor_checksum(std::string_view descriptor) {
  // '#' is itself in the alphabet, so only the last one separates the checksum. The returned body
  // is a view into the caller's text and must not outlive it.
  std::size_t hash = descriptor.rfind('#');
  if (hash == std::string_view::npos) return talvo::fail("descriptor has no checksum");
  std::string_view body = descriptor.substr(0, hash);
  auto expected = descriptor_checksum(body);
  if (!expected) return talvo::fail("descriptor contains an invalid character");
  if (descriptor.substr(hash + 1) != *expected) return talvo::fail("invalid descriptor checksum");
  return body;
}

std::string wpkh_descriptor(const KeyOrigin& origin, const ExtendedPublicKey& account, std::uint32_t keychain,
                            NetworkKind network) {
  std::string body =
      "wpkh(" + origin_text(origin) + account.to_base58(network) + "/" + std::to_string(keychain) + "/*)";
  return body + "#" + *descriptor_checksum(body);
}

platform::SecretBuffer wpkh_private_descriptor(const KeyOrigin& origin, const ExtendedPrivateKey& account,
                                               std::uint32_t keychain, NetworkKind network) {
  platform::SecretBuffer key = account.to_base58(network);
  std::string head = "wpkh(" + origin_text(origin);
  std::string tail = "/" + std::to_string(keychain) + "/*)";
  // The 9 extra bytes are for '#' and the eight checksum characters.
  platform::SecretBuffer out(head.size() + key.size() + tail.size() + 9);
  (void)out.append(head);
  (void)out.append(key.span());
  (void)out.append(tail);
  // Every character of the body is in the alphabet by construction.
  std::string checksum = *descriptor_checksum(out.as_string_view());
  (void)out.push_back('#');
  (void)out.append(checksum);
  return out;
}

}  // namespace bitcoin
