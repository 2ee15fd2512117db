// Counting characters of typed text: password rules count Unicode scalar
// values, not bytes. (Validation and white-space trimming live in platform/.)
#pragma once

#include <cstddef>
#include <string_view>

namespace app {

// Number of Unicode scalar values in well-formed UTF-8 `text`.
std::size_t count_characters(std::string_view text);

}  // namespace app
