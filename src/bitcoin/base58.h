// Base58 and Base58Check, the text form of legacy addresses, WIF keys and
// BIP32 extended keys.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "bitcoin/bytes.h"
#include "platform/result.h"

namespace bitcoin {

std::string encode_base58(ByteView data);
// Decodes at most `max_length` bytes; longer input, characters outside the
// alphabet or surrounding space fail.
talvo::Result<Bytes> decode_base58(std::string_view text, std::size_t max_length);

// Appends the first four bytes of the double SHA-256 before encoding.
std::string encode_base58check(ByteView payload);
talvo::Result<Bytes> decode_base58check(std::string_view text, std::size_t max_payload_length);

}  // namespace bitcoin
