// A fixed-capacity byte buffer for secrets (passwords, phrases, seeds, keys).
// The capacity is chosen once and the storage never moves, so no copy of the
// secret is left behind by a reallocation. The whole capacity is wiped when the
// buffer is cleared, moved from or destroyed. By default each buffer has
// memory pages of its own, between guard pages and locked in RAM where the
// system allows it, so releasing one secret never unlocks another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/result.h"

namespace platform {

// Where a SecretBuffer takes its storage from. The default gives each buffer
// page-exclusive locked memory (libsodium's sodium_malloc); tests substitute
// their own to look at the memory after the wipe.
struct SecretAllocator {
  void* (*allocate)(std::size_t size);
  void (*deallocate)(void* pointer, std::size_t size);
};

SecretAllocator default_secret_allocator();

class SecretBuffer {
 public:
  SecretBuffer() = default;
  explicit SecretBuffer(std::size_t capacity, SecretAllocator allocator = default_secret_allocator());
  ~SecretBuffer();

  SecretBuffer(SecretBuffer&& other) noexcept;
  SecretBuffer& operator=(SecretBuffer&& other) noexcept;
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;

  // A buffer holding exactly `bytes` (capacity equal to their length).
  static SecretBuffer copy_of(std::span<const std::uint8_t> bytes);
  static SecretBuffer copy_of(std::string_view text);

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }

  std::uint8_t* data() { return data_; }
  const std::uint8_t* data() const { return data_; }
  std::span<std::uint8_t> span() { return {data_, size_}; }
  std::span<const std::uint8_t> span() const { return {data_, size_}; }
  std::string_view as_string_view() const { return {reinterpret_cast<const char*>(data_), size_}; }

  // Appends within the capacity; an append that does not fit changes nothing
  // and fails.
  talvo::Result<void> append(std::span<const std::uint8_t> bytes);
  talvo::Result<void> append(std::string_view text);
  talvo::Result<void> push_back(std::uint8_t byte);

  // Sets the used length to `size` (at most the capacity): for filling the
  // storage through data() and then declaring how much of it is in use.
  // Bytes beyond the new size are wiped.
  talvo::Result<void> resize(std::size_t size);

  // Wipes the whole capacity and sets the size to zero; the storage stays.
  void clear();

 private:
  void release();

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  SecretAllocator allocator_{};
};

// Constant-time comparison of two byte strings of possibly different length.
bool equal_secret(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

}  // namespace platform
