#include "platform/secret_buffer.h"

#include <sodium.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace platform {
namespace {

constexpr const char* CAPACITY_EXCEEDED = "secret buffer capacity exceeded";

// Each secret gets pages of its own: sodium_malloc places it between guard
// pages, locks it in RAM (and out of core dumps where the system allows), and
// sodium_free wipes and unlocks those pages alone. Secrets sharing a heap page
// would share its lock, and freeing one would unlock the others.
//
// Small secrets (keys, seeds, passwords) come and go by the hundred while a
// payment is signed, and a fresh mapping costs several system calls each
// time. So a freed small slot is wiped and kept, still locked and still alone
// on its page, for the next small secret, up to a bound.
constexpr std::size_t SLOT_SIZE = 4096;
constexpr std::size_t MAX_KEPT_SLOTS = 64;

struct SlotPool {
  std::mutex mutex;
  std::vector<void*> kept;
  SlotPool() { kept.reserve(MAX_KEPT_SLOTS); }
};

// Never destroyed: a secret may be released during static destruction.
SlotPool& slot_pool() {
  static SlotPool* pool = new SlotPool;
  return *pool;
}

void* locked_pages(std::size_t size) {
  void* pointer = sodium_malloc(size);
  if (pointer == nullptr) throw std::bad_alloc();
  return pointer;
}

void* page_allocate(std::size_t size) {
  if (size > SLOT_SIZE) return locked_pages(size);
  {
    SlotPool& pool = slot_pool();
    std::lock_guard lock(pool.mutex);
    if (!pool.kept.empty()) {
      void* slot = pool.kept.back();
      pool.kept.pop_back();
      return slot;
    }
  }
  return locked_pages(SLOT_SIZE);
}

void page_deallocate(void* pointer, std::size_t size) {
  if (size <= SLOT_SIZE) {
    sodium_memzero(pointer, SLOT_SIZE);
    SlotPool& pool = slot_pool();
    std::lock_guard lock(pool.mutex);
    if (pool.kept.size() < MAX_KEPT_SLOTS) {
      pool.kept.push_back(pointer);
      return;
    }
  }
  sodium_free(pointer);
}

void ensure_sodium() {
  // sodium_init fails only when the system random source cannot be opened;
  // the wiping and locking calls below do not depend on it, but every other
  // user of libsodium in the program does.
  if (sodium_init() < 0) std::abort();
}

}  // namespace

SecretAllocator default_secret_allocator() { return {page_allocate, page_deallocate}; }

SecretBuffer::SecretBuffer(std::size_t capacity, SecretAllocator allocator)
    : capacity_(capacity), allocator_(allocator) {
  ensure_sodium();
  if (capacity_ == 0) return;
  data_ = static_cast<std::uint8_t*>(allocator_.allocate(capacity_));
  sodium_memzero(data_, capacity_);
}

SecretBuffer::~SecretBuffer() { release(); }

SecretBuffer::SecretBuffer(SecretBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      allocator_(other.allocator_) {}

SecretBuffer& SecretBuffer::operator=(SecretBuffer&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    allocator_ = other.allocator_;
  }
  return *this;
}

SecretBuffer SecretBuffer::copy_of(std::span<const std::uint8_t> bytes) {
  SecretBuffer buffer(bytes.size());
  if (!bytes.empty()) std::memcpy(buffer.data_, bytes.data(), bytes.size());
  buffer.size_ = bytes.size();
  return buffer;
}

SecretBuffer SecretBuffer::copy_of(std::string_view text) {
  return copy_of({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

talvo::Result<void> SecretBuffer::append(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > capacity_ - size_) return talvo::fail(CAPACITY_EXCEEDED);
  if (!bytes.empty()) std::memcpy(data_ + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
  return {};
}

talvo::Result<void> SecretBuffer::append(std::string_view text) {
  return append({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

talvo::Result<void> SecretBuffer::push_back(std::uint8_t byte) {
  return append(std::span<const std::uint8_t>(&byte, 1));
}

talvo::Result<void> SecretBuffer::resize(std::size_t size) {
  if (size > capacity_) return talvo::fail(CAPACITY_EXCEEDED);
  if (size < size_) sodium_memzero(data_ + size, size_ - size);
  size_ = size;
  return {};
}

void SecretBuffer::clear() {
  if (data_ != nullptr) sodium_memzero(data_, capacity_);
  size_ = 0;
}

void SecretBuffer::release() {
  if (data_ == nullptr) return;
  // Wiped here whatever the allocator does, so every storage is cleared by
  // the same call path.
  sodium_memzero(data_, capacity_);
  allocator_.deallocate(data_, capacity_);
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

bool equal_secret(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace platform
