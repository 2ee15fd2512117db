// Character counting over UTF-8.
#include "app/text_utf8.h"

namespace app {

std::size_t count_characters(std::string_view text) {
  std::size_t count = 0;
  // Every byte that is not a continuation byte starts a character.
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace app
