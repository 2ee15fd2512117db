// A text field's storage for secrets typed into the interface (passwords, the
// recovery phrase): a platform::SecretBuffer of fixed capacity that a Dear
// ImGui text field edits in place. The text is kept zero-terminated, so its
// length is where the first zero byte is; the storage never moves, is locked
// in memory where possible and is wiped whole on clear and destruction.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/secret_buffer.h"

namespace app {

class SecretText {
 public:
  // Room for `capacity` - 1 bytes of text plus the terminating zero.
  explicit SecretText(std::size_t capacity);

  SecretText(SecretText&&) noexcept = default;
  SecretText& operator=(SecretText&&) noexcept = default;

  // The zero-terminated storage, for a text field to edit in place.
  char* data() { return reinterpret_cast<char*>(buffer_.data()); }
  const char* c_str() const { return reinterpret_cast<const char*>(buffer_.data()); }
  std::size_t capacity() const { return buffer_.capacity(); }

  std::string_view view() const;
  bool empty() const { return c_str()[0] == '\0'; }

  // Wipes the whole storage; the text becomes empty.
  void clear() { buffer_.clear(); }

  // Replaces the text with `text`, cut at the capacity; the old text is wiped.
  void assign(std::string_view text);

 private:
  platform::SecretBuffer buffer_;
};

// Capacities: passwords are short, a 24-word phrase typed with generous
// spacing stays far below 4 KiB.
inline constexpr std::size_t PASSWORD_CAPACITY = 1024;
inline constexpr std::size_t PHRASE_CAPACITY = 4096;

}  // namespace app
