/*
 * Both text functions step through the bytes with decode_utf8_at and test each code point with
 * is_white_space, so an ill-formed sequence, decoded as U+FFFD, counts as text and is kept.
 */
#include "platform/white_space.h"

#include "platform/utf8.h"

namespace platform {
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t first = std::string_view::npos;
  std::size_t end = 0;
  for (std::size_t at = 0; at < text.size();) {
    Utf8Decoded d = decode_utf8_at(text, at);
    if (!is_white_space(d.code_point)) {
      if (first == std::string_view::npos) first = at;
      // Inner spaces stay, as end moves only past non-spaces: " a b " gives first 1, end 4, so "a
      // b".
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
    Utf8Decoded d = decode_utf8_at(text, at);
    if (is_white_space(d.code_point)) {
      if (start != std::string_view::npos) pieces.push_back(text.substr(start, at - start));
      // With no open piece, further spaces in a run add nothing.
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
    at += d.length;
  }
  // A last word with no space after it is still open here.
  if (start != std::string_view::npos) pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace platform
