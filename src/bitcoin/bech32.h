// Bech32 and Bech32m strings and SegWit addresses built on them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bitcoin/bytes.h"
#include "platform/result.h"

namespace bitcoin {

enum class Bech32Encoding { Bech32, Bech32m };

struct Bech32Text {
  Bech32Encoding encoding;
  std::string hrp;  // lower case
  Bytes values;     // 5-bit values without the checksum
};

// `values` are 5-bit values; the hrp is written in lower case.
std::string bech32_encode(std::string_view hrp, ByteView values, Bech32Encoding encoding);
// Checks characters, case, length (at most 90) and the checksum.
talvo::Result<Bech32Text> bech32_decode(std::string_view text);

// Regroups bits, e.g. 8-bit bytes into 5-bit values. When `pad` is false, the
// leftover bits must be fewer than `from_bits` and all zero.
talvo::Result<Bytes> convert_bits(ByteView in, int from_bits, int to_bits, bool pad);

struct WitnessProgram {
  int version;  // 0 to 16
  Bytes program;
};

std::string encode_segwit_address(std::string_view hrp, const WitnessProgram& witness);
// A SegWit address of any hrp; the caller checks the hrp it expects.
struct SegwitAddress {
  std::string hrp;
  WitnessProgram witness;
};
talvo::Result<SegwitAddress> decode_segwit_address(std::string_view address);

}  // namespace bitcoin
