// UTF-8 decoding by the rules of RFC 3629: no overlong forms, no surrogates,
// nothing above U+10FFFF.
#include "platform/utf8.h"

namespace platform {

Utf8Decoded decode_utf8_at(std::string_view text, std::size_t at) {
  constexpr char32_t replacement = 0xFFFD;
  if (at >= text.size()) return {replacement, 0, false};
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1, true};
  // The lead byte fixes the length and the range of the second byte; the
  // narrowed ranges after E0, ED, F0 and F4 are what exclude overlong forms,
  // surrogates and values above U+10FFFF.
  std::size_t length;
  char32_t value;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {replacement, 1, false};
  }
  // Bytes that can still continue a well-formed sequence make up the
  // maximal invalid subpart when the sequence breaks off.
  for (std::size_t k = 1; k < length; ++k) {
    if (at + k >= text.size()) return {replacement, k, false};
    const unsigned char next = byte(k);
    if (next < low || next > high) return {replacement, k, false};
    value = value << 6 | (next & 0x3F);
    low = 0x80, high = 0xBF;
  }
  return {value, length, true};
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    Utf8Decoded d = decode_utf8_at(bytes, i);
    if (!d.valid) return false;
    i += d.length;
  }
  return true;
}

std::size_t count_code_points(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    Utf8Decoded d = decode_utf8_at(text, i);
    i += d.valid ? d.length : 1;
  }
  return count;
}

std::string repair_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    Utf8Decoded d = decode_utf8_at(bytes, i);
    if (d.valid) {
      out.append(bytes.substr(i, d.length));
      i += d.length;
    } else {
      // One replacement per byte that is not part of a well-formed sequence.
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

}  // namespace platform
