// Typed readers of one field of a JSON object a server sent: each gives the
// field's value, or nothing when the field is missing or of another type, so
// a scan can say which part of an answer was malformed.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "bitcoin/bytes.h"

namespace network {

// A string field.
std::optional<std::string> string_field(const nlohmann::json& object, const char* key);
// A transaction or block id written in hex, in display order.
std::optional<bitcoin::Hash256> hash_field(const nlohmann::json& object, const char* key);
// A whole number of at least 0.
std::optional<std::uint64_t> number_field(const nlohmann::json& object, const char* key);
// A whole number that may be negative.
std::optional<std::int64_t> integer_field(const nlohmann::json& object, const char* key);
std::optional<bool> bool_field(const nlohmann::json& object, const char* key);
// Bytes written in hex.
std::optional<bitcoin::Bytes> hex_field(const nlohmann::json& object, const char* key);

}  // namespace network
