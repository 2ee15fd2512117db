// Loads the published test vectors kept in tests/vectors/.
#pragma once

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>
#include <string>

#include "bitcoin/bytes.h"

namespace bitcoin::testing {

// Throws with the full path when the file cannot be opened, which says more than the parse error
// that would follow.
inline nlohmann::json load_vectors(const std::string& file_name) {
  std::string path = std::string(TALVO_SOURCE_DIR) + "/tests/vectors/" + file_name;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return nlohmann::json::parse(in);
}

// Throws on bad hex, quoting the text, so callers can use the bytes without checking a result.
inline Bytes hex_bytes(const std::string& hex) {
  auto bytes = from_hex(hex);
  if (!bytes) throw std::runtime_error("bad hex in vector: " + hex);
  return *bytes;
}

}  // namespace bitcoin::testing
