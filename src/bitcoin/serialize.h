// Little-endian writing and bounds-checked reading of the consensus encoding:
// fixed-width integers, CompactSize lengths and length-prefixed byte strings.
// The reader never reads past its input and refuses non-minimal lengths.
#pragma once

#include <cstdint>
#include <optional>

#include "bitcoin/bytes.h"

namespace bitcoin {

class ByteWriter {
 public:
  void u8(std::uint8_t v) { out_.push_back(v); }
  void u16(std::uint16_t v) { little_endian(v, 2); }
  void u32(std::uint32_t v) { little_endian(v, 4); }
  void u64(std::uint64_t v) { little_endian(v, 8); }
  void compact_size(std::uint64_t n);
  void bytes(ByteView data) { out_.insert(out_.end(), data.begin(), data.end()); }
  // CompactSize length followed by the bytes.
  void var_bytes(ByteView data) {
    compact_size(data.size());
    bytes(data);
  }

  const Bytes& data() const { return out_; }
  Bytes take() { return std::move(out_); }

 private:
  void little_endian(std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  Bytes out_;
};

// Each read returns nullopt when the input ends early; the position is then
// unspecified and the caller stops.
class ByteReader {
 public:
  explicit ByteReader(ByteView input) : input_(input) {}

  std::optional<std::uint8_t> u8();
  std::optional<std::uint32_t> u32();
  std::optional<std::uint64_t> u64();
  // Only the shortest encoding of a value is accepted.
  std::optional<std::uint64_t> compact_size();
  std::optional<ByteView> bytes(std::size_t n);
  std::optional<Hash256> hash256();
  // A CompactSize length, then that many bytes (never more than remain).
  std::optional<Bytes> var_bytes();

  std::size_t remaining() const { return input_.size() - pos_; }
  bool at_end() const { return pos_ == input_.size(); }
  // The next byte without consuming it.
  std::optional<std::uint8_t> peek() const {
    if (at_end()) return std::nullopt;
    return input_[pos_];
  }

 private:
  std::optional<std::uint64_t> little_endian(int width);
  ByteView input_;
  std::size_t pos_ = 0;
};

}  // namespace bitcoin
