#include "platform/secret_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#ifdef __linux__
#include <unistd.h>
#endif

namespace platform {
namespace {

// A caller-owned arena: the buffer's storage comes from here and stays
// readable after the buffer is gone, so the test can see what was left in it.
struct Arena {
  alignas(16) std::array<std::uint8_t, 256> bytes{};
  std::size_t handed_out = 0;
  int deallocations = 0;
  bool wiped_at_deallocation = false;
};
Arena arena;

void* arena_allocate(std::size_t size) {
  EXPECT_LE(size, arena.bytes.size());
  arena.handed_out = size;
  return arena.bytes.data();
}

void arena_deallocate(void* pointer, std::size_t size) {
  EXPECT_EQ(pointer, arena.bytes.data());
  EXPECT_EQ(size, arena.handed_out);
  ++arena.deallocations;
  arena.wiped_at_deallocation =
      std::all_of(arena.bytes.begin(), arena.bytes.begin() + size, [](auto b) { return b == 0; });
}

SecretAllocator arena_allocator() { return {arena_allocate, arena_deallocate}; }

void reset_arena() {
  arena.bytes.fill(0xAA);
  arena.handed_out = 0;
  arena.deallocations = 0;
  arena.wiped_at_deallocation = false;
}

bool arena_is_zero(std::size_t size) {
  return std::all_of(arena.bytes.begin(), arena.bytes.begin() + size, [](auto b) { return b == 0; });
}

TEST(SecretBuffer, DestructorWipesWholeCapacity) {
  reset_arena();
  {
    SecretBuffer secret(64, arena_allocator());
    ASSERT_TRUE(secret.append(std::string_view("correct horse battery staple")));
    // Bytes written past the used length through data() are wiped too.
    std::memset(secret.data() + 40, 0x5C, 24);
    EXPECT_EQ(secret.as_string_view(), "correct horse battery staple");
  }
  EXPECT_EQ(arena.deallocations, 1);
  EXPECT_TRUE(arena.wiped_at_deallocation);
  EXPECT_TRUE(arena_is_zero(64));
  // Nothing outside the capacity was touched.
  EXPECT_EQ(arena.bytes[64], 0xAA);
}

TEST(SecretBuffer, ClearWipesAndKeepsStorage) {
  reset_arena();
  SecretBuffer secret(32, arena_allocator());
  ASSERT_TRUE(secret.append(std::string_view("0123456789")));
  secret.clear();
  EXPECT_EQ(secret.size(), 0u);
  EXPECT_EQ(secret.capacity(), 32u);
  EXPECT_TRUE(arena_is_zero(32));
  EXPECT_EQ(arena.deallocations, 0);
}

TEST(SecretBuffer, MoveAssignmentWipesTheReplacedStorage) {
  reset_arena();
  SecretBuffer target(16, arena_allocator());
  ASSERT_TRUE(target.append(std::string_view("old secret")));
  SecretBuffer source = SecretBuffer::copy_of(std::string_view("new"));
  target = std::move(source);
  EXPECT_EQ(arena.deallocations, 1);
  EXPECT_TRUE(arena.wiped_at_deallocation);
  EXPECT_EQ(target.as_string_view(), "new");
  EXPECT_EQ(source.size(), 0u);
  EXPECT_EQ(source.data(), nullptr);
}

TEST(SecretBuffer, MoveKeepsTheSameStorage) {
  SecretBuffer first = SecretBuffer::copy_of(std::string_view("abc"));
  const std::uint8_t* storage = first.data();
  SecretBuffer second(std::move(first));
  EXPECT_EQ(second.data(), storage);
  EXPECT_EQ(second.as_string_view(), "abc");
  EXPECT_EQ(first.capacity(), 0u);
}

TEST(SecretBuffer, AppendBeyondCapacityFailsAndChangesNothing) {
  SecretBuffer secret(5);
  ASSERT_TRUE(secret.append(std::string_view("abc")));
  const std::uint8_t* storage = secret.data();
  auto result = secret.append(std::string_view("def"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "secret buffer capacity exceeded");
  EXPECT_EQ(secret.as_string_view(), "abc");
  EXPECT_EQ(secret.data(), storage);
  EXPECT_TRUE(secret.push_back('d'));
  EXPECT_TRUE(secret.push_back('e'));
  EXPECT_FALSE(secret.push_back('f'));
  EXPECT_EQ(secret.as_string_view(), "abcde");
}

TEST(SecretBuffer, ResizeWithinCapacityWipesTheCutTail) {
  reset_arena();
  SecretBuffer secret(8, arena_allocator());
  std::memcpy(secret.data(), "ABCDEFGH", 8);
  ASSERT_TRUE(secret.resize(8));
  ASSERT_TRUE(secret.resize(3));
  EXPECT_EQ(secret.as_string_view(), "ABC");
  EXPECT_EQ(arena.bytes[3], 0);
  EXPECT_EQ(arena.bytes[7], 0);
  EXPECT_FALSE(secret.resize(9));
}

TEST(SecretBuffer, EqualSecret) {
  auto a = SecretBuffer::copy_of(std::string_view("same"));
  auto b = SecretBuffer::copy_of(std::string_view("same"));
  auto c = SecretBuffer::copy_of(std::string_view("sane"));
  auto d = SecretBuffer::copy_of(std::string_view("same "));
  EXPECT_TRUE(equal_secret(a.span(), b.span()));
  EXPECT_FALSE(equal_secret(a.span(), c.span()));
  EXPECT_FALSE(equal_secret(a.span(), d.span()));
}

#ifdef __linux__
// The VmFlags line /proc/self/smaps gives for the mapping that holds
// `address` ("dd": left out of core dumps, "lo": locked in RAM), with a space
// on each side of every flag; empty when no mapping holds it.
std::string vm_flags_at(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto target = reinterpret_cast<std::uintptr_t>(address);
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t start = 0, end = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> start >> dash >> end && dash == '-') {
      inside = target >= start && target < end;
      continue;
    }
    if (inside && line.starts_with("VmFlags:")) return line.substr(8) + " ";
  }
  return {};
}

std::uintptr_t page_of(const void* address) {
  return reinterpret_cast<std::uintptr_t>(address) / static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
}

// Two small secrets never share a page, so releasing one leaves the other's
// page out of core dumps and locked (on shared heap pages, releasing one
// secret unlocked and re-included both). Sanitizer builds make mlock a no-op,
// so "locked" is checked only where locking took effect.
TEST(SecretBuffer, EachSecretHasPagesOfItsOwn) {
  auto first = std::make_unique<SecretBuffer>(SecretBuffer::copy_of(std::string_view("first secret")));
  SecretBuffer second = SecretBuffer::copy_of(std::string_view("second secret"));
  const std::uint8_t* a = first->data();
  const std::uint8_t* b = second.data();
  EXPECT_NE(page_of(a), page_of(b));
  EXPECT_NE(page_of(a + first->capacity() - 1), page_of(b));
  EXPECT_NE(page_of(a), page_of(b + second.capacity() - 1));
  ASSERT_NE(vm_flags_at(a).find(" dd "), std::string::npos) << vm_flags_at(a);
  ASSERT_NE(vm_flags_at(b).find(" dd "), std::string::npos) << vm_flags_at(b);
  const bool locking = vm_flags_at(b).find(" lo ") != std::string::npos;
  first.reset();
  const std::string after = vm_flags_at(b);
  EXPECT_NE(after.find(" dd "), std::string::npos) << "releasing one secret put another back into core dumps";
  if (locking) {
    EXPECT_NE(after.find(" lo "), std::string::npos) << "releasing one secret unlocked another";
  }
  EXPECT_EQ(second.as_string_view(), "second secret");
}
#endif

}  // namespace
}  // namespace platform
