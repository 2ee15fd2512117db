/*
 * Turns witness programs into SegWit address text and back. Encoding puts the witness version in
 * front of the program regrouped into 5-bit values, then adds a six-character checksum; decoding
 * undoes these steps in reverse and can fail at each. Both directions run the expanded prefix and
 * the values through one checksum routine, and the constant it is matched against tells the two
 * encodings apart. The witness version dictates the encoding, so a good checksum alone does not
 * make a valid address.
 */
#include "bitcoin/bech32.h"

#include <array>

namespace bitcoin {
namespace {

constexpr char charset[] = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
constexpr std::uint32_t bech32_constant = 1;
constexpr std::uint32_t bech32m_constant = 0x2bc830a3;
constexpr std::size_t max_length = 90;

// The checksum state is 30 bits wide. Each step shifts in one 5-bit value, and the five bits
// pushed out at the top select which generator words are folded back in.
std::uint32_t polymod(ByteView values) {
  constexpr std::uint32_t generator[] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3};
  std::uint32_t chk = 1;
  for (std::uint8_t v : values) {
    std::uint32_t top = chk >> 25;
    chk = (chk & 0x1ffffff) << 5 ^ v;
    for (int i = 0; i < 5; ++i)
      if ((top >> i) & 1) chk ^= generator[i];
  }
  return chk;
}

// Gives the high three bits of each character, a zero, then the low five bits, so that every item
// fits in 5 bits. "bc" (0x62, 0x63) becomes 3, 3, 0, 2, 3.
Bytes expand_hrp(std::string_view hrp) {
  Bytes out;
  out.reserve(hrp.size() * 2 + 1);
  for (char c : hrp) out.push_back(static_cast<std::uint8_t>(c) >> 5);
  out.push_back(0);
  for (char c : hrp) out.push_back(static_cast<std::uint8_t>(c) & 31);
  return out;
}

int charset_value(char c) {
  for (int i = 0; i < 32; ++i)
    if (charset[i] == c) return i;
  return -1;
}

std::uint32_t constant_of(Bech32Encoding e) {
  return e == Bech32Encoding::Bech32 ? bech32_constant : bech32m_constant;
}

}  // namespace

// Each of `values` must be below 32, because it indexes the character set directly.
std::string bech32_encode(std::string_view hrp, ByteView values, Bech32Encoding encoding) {
  std::string lower_hrp;
  for (char c : hrp) lower_hrp.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  Bytes data = expand_hrp(lower_hrp);
  data.insert(data.end(), values.begin(), values.end());
  // Six zeros hold the place of the checksum, so the remainder XORed with the constant is the
  // checksum itself.
  data.insert(data.end(), 6, 0);
  std::uint32_t mod = polymod(data) ^ constant_of(encoding);
  std::string out = lower_hrp + '1';
  for (std::uint8_t v : values) out.push_back(charset[v]);
  // The 30-bit remainder is written from the top: shifts of 25, 20, 15, 10, 5 and 0.
  for (int i = 0; i < 6; ++i) out.push_back(charset[(mod >> (5 * (5 - i))) & 31]);
  return out;
}

talvo::Result<Bech32Text> bech32_decode(std::string_view text) {
  if (text.size() > max_length) return talvo::fail("bech32 string is too long");
  bool lower = false, upper = false;
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u < 33 || u > 126) return talvo::fail("invalid character in bech32 string");
    if (c >= 'a' && c <= 'z') lower = true;
    if (c >= 'A' && c <= 'Z') upper = true;
  }
  if (lower && upper) return talvo::fail("bech32 string mixes upper and lower case");
  // The prefix may itself contain '1' but the data alphabet does not, so the last '1' is the
  // separator.
  std::size_t separator = text.rfind('1');
  if (separator == std::string_view::npos) return talvo::fail("bech32 string has no separator");
  if (separator == 0) return talvo::fail("bech32 string has an empty human-readable part");
  if (text.size() - separator - 1 < 6) return talvo::fail("bech32 checksum is too short");

  Bech32Text out;
  for (std::size_t i = 0; i < separator; ++i) {
    char c = text[i];
    out.hrp.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  }
  Bytes values;
  for (std::size_t i = separator + 1; i < text.size(); ++i) {
    char c = text[i];
    int v = charset_value(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
    if (v < 0) return talvo::fail("invalid character in bech32 data");
    values.push_back(static_cast<std::uint8_t>(v));
  }
  Bytes check = expand_hrp(out.hrp);
  check.insert(check.end(), values.begin(), values.end());
  // The checksum values are still included here, which makes the result equal the constant of the
  // encoding that produced them.
  std::uint32_t mod = polymod(check);
  if (mod == bech32_constant)
    out.encoding = Bech32Encoding::Bech32;
  else if (mod == bech32m_constant)
    out.encoding = Bech32Encoding::Bech32m;
  else
    return talvo::fail("invalid bech32 checksum");
  values.resize(values.size() - 6);
  out.values = std::move(values);
  return out;
}

// Collects bits in `acc` and emits a group whenever `to_bits` are waiting. With padding, 0xff from
// 8 to 5 bits gives 31, then the three leftover bits 111 shifted up to 11100, which is 28. Old
// bits shifted off the top of `acc` were already emitted.
talvo::Result<Bytes> convert_bits(ByteView in, int from_bits, int to_bits, bool pad) {
  std::uint32_t acc = 0;
  int bits = 0;
  const std::uint32_t max_value = (1u << to_bits) - 1;
  Bytes out;
  for (std::uint8_t v : in) {
    if ((v >> from_bits) != 0) return talvo::fail("value out of range for bit conversion");
    acc = (acc << from_bits) | v;
    bits += from_bits;
    while (bits >= to_bits) {
      bits -= to_bits;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & max_value));
    }
  }
  if (pad) {
    if (bits > 0) out.push_back(static_cast<std::uint8_t>((acc << (to_bits - bits)) & max_value));
  } else if (bits >= from_bits || ((acc << (to_bits - bits)) & max_value) != 0) {
    return talvo::fail("invalid padding in bech32 data");
  }
  return out;
}

std::string encode_segwit_address(std::string_view hrp, const WitnessProgram& witness) {
  Bytes values{static_cast<std::uint8_t>(witness.version)};
  // Bytes always fit in 8 bits and padding is on, so neither failure can occur and the result is
  // dereferenced unchecked.
  Bytes program = *convert_bits(witness.program, 8, 5, true);
  values.insert(values.end(), program.begin(), program.end());
  return bech32_encode(hrp, values, witness.version == 0 ? Bech32Encoding::Bech32 : Bech32Encoding::Bech32m);
}

talvo::Result<SegwitAddress> decode_segwit_address(std::string_view address) {
  auto text = bech32_decode(address);
  if (!text) return std::unexpected(text.error());
  if (text->values.empty()) return talvo::fail("missing witness version");
  int version = text->values[0];
  if (version > 16) return talvo::fail("invalid witness version");
  Bech32Encoding expected = version == 0 ? Bech32Encoding::Bech32 : Bech32Encoding::Bech32m;
  if (text->encoding != expected)
    return talvo::fail(version == 0 ? "witness version 0 requires a bech32 checksum"
                                    : "witness version 1 and above require a bech32m checksum");
  // The version is a whole 5-bit value of its own and must be skipped before regrouping. A 32-byte
  // program takes 52 values, or 260 bits, leaving four zero bits that are dropped.
  auto program = convert_bits(ByteView(text->values).subspan(1), 5, 8, false);
  if (!program) return std::unexpected(program.error());
  if (program->size() < 2 || program->size() > 40) return talvo::fail("invalid witness program length");
  if (version == 0 && program->size() != 20 && program->size() != 32)
    return talvo::fail("invalid witness program length for version 0");
  return SegwitAddress{std::move(text->hrp), {version, std::move(*program)}};
}

}  // namespace bitcoin
