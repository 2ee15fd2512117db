// Typed JSON field readers; see json_fields.h.
#include "network/json_fields.h"

#include "bitcoin/transaction.h"

namespace network {

using nlohmann::json;

// Each reader finds its key and tests the JSON type before converting, so a missing or mistyped
// field, or a value that is no object at all, gives nothing instead of an exception. The hash and
// hex readers go through the string reader first and then decode its text.
std::optional<std::string> string_field(const json& object, const char* key) {
  const auto field = object.find(key);
  if (field == object.end() || !field->is_string()) return std::nullopt;
  return field->get<std::string>();
}

std::optional<bitcoin::Hash256> hash_field(const json& object, const char* key) {
  const auto text = string_field(object, key);
  if (!text) return std::nullopt;
  auto hash = bitcoin::txid_from_hex(*text);
  return hash ? std::optional<bitcoin::Hash256>(*hash) : std::nullopt;
}

// The parser stores whole numbers of 0 and up as unsigned, so -1, 7.0 and "7" all give nothing.
std::optional<std::uint64_t> number_field(const json& object, const char* key) {
  const auto field = object.find(key);
  if (field == object.end() || !field->is_number_unsigned()) return std::nullopt;
  return field->get<std::uint64_t>();
}

// Unsigned values count as integers here too, so both 7 and -1 pass.
std::optional<std::int64_t> integer_field(const json& object, const char* key) {
  const auto field = object.find(key);
  if (field == object.end() || !field->is_number_integer()) return std::nullopt;
  return field->get<std::int64_t>();
}

std::optional<bool> bool_field(const json& object, const char* key) {
  const auto field = object.find(key);
  if (field == object.end() || !field->is_boolean()) return std::nullopt;
  return field->get<bool>();
}

std::optional<bitcoin::Bytes> hex_field(const json& object, const char* key) {
  const auto text = string_field(object, key);
  if (!text) return std::nullopt;
  return bitcoin::from_hex(*text);
}

}  // namespace network
