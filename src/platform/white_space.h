// Unicode White_Space handling for typed text: splitting a recovery phrase
// into words and trimming amounts, fee rates and addresses.
#pragma once

#include <string_view>
#include <vector>

namespace platform {

// The 25 code points with the Unicode White_Space property: tab, line feed,
// vertical tab, form feed, carriage return, space, next line, no-break space,
// ogham space mark, the eleven spaces U+2000..U+200A, line and paragraph
// separators, narrow no-break space, medium mathematical space and
// ideographic space.
bool is_white_space(char32_t code_point);

// The text without White_Space at either end. Bytes that are not well-formed
// UTF-8 are never taken for space.
std::string_view trim_white_space(std::string_view text);

// The non-empty runs between White_Space characters, as views into `text`.
std::vector<std::string_view> split_at_white_space(std::string_view text);

}  // namespace platform
