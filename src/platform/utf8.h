// UTF-8 validation and repair, shared by the path and protocol code.
#pragma once

#include <string>
#include <string_view>

namespace platform {

bool is_valid_utf8(std::string_view bytes);
// Replaces every maximal invalid sequence by U+FFFD.
std::string repair_utf8(std::string_view bytes);

}  // namespace platform
