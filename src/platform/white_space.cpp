#include "platform/white_space.h"

#include <cstdint>

namespace platform {
namespace {

struct Decoded {
  char32_t code_point;  // U+FFFD for an ill-formed sequence
  std::size_t length;   // bytes consumed, at least 1
};

// One code point of well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF); anything else consumes a single byte.
Decoded decode_at(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  std::uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length;
  char32_t value;
  char32_t minimum;
  if ((lead & 0xe0) == 0xc0) {
    length = 2, value = lead & 0x1f, minimum = 0x80;
  } else if ((lead & 0xf0) == 0xe0) {
    length = 3, value = lead & 0x0f, minimum = 0x800;
  } else if ((lead & 0xf8) == 0xf0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return {0xfffd, 1};
  }
  if (at + length > text.size()) return {0xfffd, 1};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return {0xfffd, 1};
    value = value << 6 | (byte(i) & 0x3f);
  }
  if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
    return {0xfffd, 1};
  return {value, length};
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f ||
         c == 0x205f || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t first = std::string_view::npos;
  std::size_t end = 0;
  for (std::size_t at = 0; at < text.size();) {
    Decoded d = decode_at(text, at);
    if (!is_white_space(d.code_point)) {
      if (first == std::string_view::npos) first = at;
      end = at + d.length;
    }
    at += d.length;
  }
  if (first == std::string_view::npos) return text.substr(0, 0);
  return text.substr(first, end - first);
}

std::vector<std::string_view> split_at_white_space(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = std::string_view::npos;
  for (std::size_t at = 0; at < text.size();) {
    Decoded d = decode_at(text, at);
    if (is_white_space(d.code_point)) {
      if (start != std::string_view::npos) pieces.push_back(text.substr(start, at - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
    at += d.length;
  }
  if (start != std::string_view::npos) pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace platform
