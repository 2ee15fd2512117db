/*
 * Encodes and decodes Bitcoin's compact lengths and little-endian integers. Reads check what
 * remains before advancing, and a failed fixed-width read consumes nothing. A failed compact size
 * or variable-length read may already have consumed its prefix, so callers cannot simply retry
 * from the same position.
 */
#include "bitcoin/serialize.h"

#include <algorithm>

namespace bitcoin {

// Picks the shortest form: 252 is the single byte fc, while 253 becomes fd fd 00.
void ByteWriter::compact_size(std::uint64_t n) {
  if (n < 0xfd) {
    u8(static_cast<std::uint8_t>(n));
  } else if (n <= 0xffff) {
    u8(0xfd);
    u16(static_cast<std::uint16_t>(n));
  } else if (n <= 0xffffffff) {
    u8(0xfe);
    u32(static_cast<std::uint32_t>(n));
  } else {
    u8(0xff);
    u64(n);
  }
}

std::optional<std::uint64_t> ByteReader::little_endian(int width) {
  if (remaining() < static_cast<std::size_t>(width)) return std::nullopt;
  std::uint64_t v = 0;
  // Widening before the shift keeps bytes 4 to 7, which would not fit a 32-bit int.
  for (int i = 0; i < width; ++i) v |= std::uint64_t{input_[pos_ + i]} << (8 * i);
  pos_ += width;
  return v;
}

std::optional<std::uint8_t> ByteReader::u8() {
  auto v = little_endian(1);
  if (!v) return std::nullopt;
  return static_cast<std::uint8_t>(*v);
}

std::optional<std::uint32_t> ByteReader::u32() {
  auto v = little_endian(4);
  if (!v) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

std::optional<std::uint64_t> ByteReader::u64() { return little_endian(8); }

std::optional<std::uint64_t> ByteReader::compact_size() {
  auto first = u8();
  if (!first) return std::nullopt;
  if (*first < 0xfd) return *first;
  const int width = *first == 0xfd ? 2 : *first == 0xfe ? 4 : 8;
  // A value that fits a shorter form is refused, such as fd 10 00 for 16, so each number has one
  // encoding.
  const std::uint64_t minimum = *first == 0xfd ? 0xfd : *first == 0xfe ? 0x10000 : 0x100000000;
  auto v = little_endian(width);
  if (!v || *v < minimum) return std::nullopt;
  return v;
}

std::optional<ByteView> ByteReader::bytes(std::size_t n) {
  if (remaining() < n) return std::nullopt;
  // The view points into the input and is valid only as long as that is.
  ByteView out = input_.subspan(pos_, n);
  pos_ += n;
  return out;
}

std::optional<Hash256> ByteReader::hash256() {
  auto raw = bytes(32);
  if (!raw) return std::nullopt;
  Hash256 out;
  std::copy(raw->begin(), raw->end(), out.begin());
  return out;
}

std::optional<Bytes> ByteReader::var_bytes() {
  auto n = compact_size();
  // Bounding the length first stops a huge claim before the cast and the allocation, and
  // guarantees that the read below succeeds.
  if (!n || *n > remaining()) return std::nullopt;
  auto raw = bytes(static_cast<std::size_t>(*n));
  return Bytes(raw->begin(), raw->end());
}

}  // namespace bitcoin
