/*
 * Converts bytes to Base58 text and back, with or without a four-byte double-SHA-256 checksum.
 * Both directions do long multiplication in a right-aligned buffer, and leading zero bytes are
 * handled apart as leading '1' characters. The checked forms build on the plain ones, adding or
 * verifying the checksum around them.
 */
#include "bitcoin/base58.h"

#include <sodium.h>

#include <array>

#include "bitcoin/hash.h"

namespace bitcoin {
namespace {

constexpr const char* TEXT_TOO_LONG = "base58 text is too long";

// Extended private keys and WIF keys pass through here: working buffers are
// wiped before they are released.
template <class Vector>
void wipe(Vector& v) {
  if (!v.empty()) sodium_memzero(v.data(), v.size());
}

constexpr char alphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

int digit_value(char c) {
  // Stopping at 58 keeps the string's terminator from matching a NUL character.
  for (int i = 0; i < 58; ++i)
    if (alphabet[i] == c) return i;
  return -1;
}

}  // namespace

std::string encode_base58(ByteView data) {
  std::size_t zeros = 0;
  while (zeros < data.size() && data[zeros] == 0) ++zeros;
  // log(256) / log(58) < 1.38: enough digits for the number.
  std::vector<std::uint8_t> digits((data.size() - zeros) * 138 / 100 + 1);
  std::size_t used = 0;
  for (std::size_t i = zeros; i < data.size(); ++i) {
    int carry = data[i];
    std::size_t j = 0;
    // Multiplies the number so far by 256 and adds the byte. Digits already in use must be visited
    // even when the carry is zero. Bytes 01 00 become 256, digits 4 and 24, written "5R".
    for (auto it = digits.rbegin(); (carry != 0 || j < used) && it != digits.rend(); ++it, ++j) {
      carry += 256 * (*it);
      *it = static_cast<std::uint8_t>(carry % 58);
      carry /= 58;
    }
    used = j;
  }
  auto it = digits.begin() + static_cast<std::ptrdiff_t>(digits.size() - used);
  while (it != digits.end() && *it == 0) ++it;
  std::string out;
  out.reserve(zeros + static_cast<std::size_t>(digits.end() - it));
  // Leading zeros do not change the number, so each is written as a '1': bytes 00 00 01 give
  // "112".
  out.append(zeros, '1');
  for (; it != digits.end(); ++it) out.push_back(alphabet[*it]);
  wipe(digits);
  return out;
}

talvo::Result<Bytes> decode_base58(std::string_view text, std::size_t max_length) {
  std::size_t zeros = 0;
  while (zeros < text.size() && text[zeros] == '1') {
    ++zeros;
    // Checked inside the loop, so a huge run of '1' is not scanned to its end.
    if (zeros > max_length) return talvo::fail(TEXT_TOO_LONG);
  }
  // Bounds the work before any arithmetic: each byte needs at least one digit.
  if (text.size() > max_length * 138 / 100 + 1 + zeros) return talvo::fail(TEXT_TOO_LONG);
  // log(58) / log(256) < 0.733: enough bytes for the number.
  std::vector<std::uint8_t> bytes((text.size() - zeros) * 733 / 1000 + 1);
  std::size_t used = 0;
  for (std::size_t i = zeros; i < text.size(); ++i) {
    int carry = digit_value(text[i]);
    if (carry < 0) {
      wipe(bytes);
      return talvo::fail("invalid base58 character");
    }
    std::size_t j = 0;
    for (auto it = bytes.rbegin(); (carry != 0 || j < used) && it != bytes.rend(); ++it, ++j) {
      carry += 58 * (*it);
      *it = static_cast<std::uint8_t>(carry % 256);
      carry /= 256;
    }
    used = j;
  }
  auto it = bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() - used);
  while (it != bytes.end() && *it == 0) ++it;
  // The earlier length test is only an estimate; this one is exact.
  if (zeros + static_cast<std::size_t>(bytes.end() - it) > max_length) {
    wipe(bytes);
    return talvo::fail(TEXT_TOO_LONG);
  }
  Bytes out;
  out.reserve(zeros + static_cast<std::size_t>(bytes.end() - it));
  out.assign(zeros, 0);
  out.insert(out.end(), it, bytes.end());
  wipe(bytes);
  return out;
}

std::string encode_base58check(ByteView payload) {
  Bytes data;
  // Reserving room for the checksum keeps the insert from reallocating and leaving an unwiped copy
  // of the payload behind.
  data.reserve(payload.size() + 4);
  data.assign(payload.begin(), payload.end());
  Hash256 check = sha256d(payload);
  data.insert(data.end(), check.begin(), check.begin() + 4);
  std::string text = encode_base58(data);
  wipe(data);
  return text;
}

talvo::Result<Bytes> decode_base58check(std::string_view text, std::size_t max_payload_length) {
  auto data = decode_base58(text, max_payload_length + 4);
  if (!data) return data;
  if (data->size() < 4) return talvo::fail("base58 text is too short for a checksum");
  ByteView payload(data->data(), data->size() - 4);
  Hash256 check = sha256d(payload);
  if (!std::equal(check.begin(), check.begin() + 4, data->end() - 4)) {
    // A key with one mistyped character still decodes to bytes, so they are wiped on this path
    // too.
    wipe(*data);
    return talvo::fail("invalid base58 checksum");
  }
  // Shrinking a vector leaves the dropped bytes in memory, so the checksum is cleared first.
  sodium_memzero(data->data() + data->size() - 4, 4);
  data->resize(data->size() - 4);
  return data;
}

}  // namespace bitcoin
