// Zero-terminated text over a fixed-capacity secret buffer.
#include "app/ui/secret_text.h"

#include <cstring>

namespace app {

// A capacity of 0 becomes 1, which keeps room for the terminating zero.
SecretText::SecretText(std::size_t capacity) : buffer_(capacity < 1 ? 1 : capacity) { buffer_.clear(); }

std::string_view SecretText::view() const { return {c_str(), ::strnlen(c_str(), capacity())}; }

// `text` must not view this object's own storage, which is wiped before the copy.
void SecretText::assign(std::string_view text) {
  buffer_.clear();
  // The last byte stays zero: PASSWORD_CAPACITY keeps at most 1023 bytes.
  const std::size_t length = text.size() < capacity() - 1 ? text.size() : capacity() - 1;
  std::memcpy(data(), text.data(), length);
}

}  // namespace app
