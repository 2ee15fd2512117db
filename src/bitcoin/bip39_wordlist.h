// The English BIP39 word list.
#pragma once

#include <array>
#include <string_view>

namespace bitcoin {

// Sorted, so a word's index can be found by binary search.
const std::array<std::string_view, 2048>& bip39_english_words();

}  // namespace bitcoin
