// UTF-8 decoding, validation and repair, shared by the path, text and
// payload code. One decoder serves them all.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// One code point read from UTF-8 text.
struct Utf8Decoded {
  char32_t code_point;  // U+FFFD when the bytes are not well-formed
  std::size_t length;   // bytes of the sequence, or of the maximal invalid subpart
  bool valid;
};

// Decodes the code point starting at text[at] by the rules of RFC 3629: no
// overlong forms, no surrogates, nothing above U+10FFFF, no truncated
// sequences. For ill-formed input `length` is that of the maximal subpart of
// a well-formed sequence found there, at least 1 (Unicode 3.9, "U+FFFD
// substitution of maximal subparts"). `at` must be below text.size(); at or
// past the end the answer is invalid with length 0.
Utf8Decoded decode_utf8_at(std::string_view text, std::size_t at);

bool is_valid_utf8(std::string_view bytes);
// Number of code points in `text` (password rules count characters, not
// bytes); each byte of an ill-formed sequence counts as one, as repair_utf8
// would show it.
std::size_t count_code_points(std::string_view text);
// Replaces every byte that does not belong to a well-formed sequence by U+FFFD.
std::string repair_utf8(std::string_view bytes);

}  // namespace platform
