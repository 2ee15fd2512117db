/*
 * Checks which server texts parse_server_json reads and which it refuses for nesting too deep or
 * for not being JSON. A refusal shows as a discarded value, and a text it accepts must give the
 * same value as the library's own parser.
 */
#include "network/server_json.h"

#include <gtest/gtest.h>

#include <string>

namespace network {
namespace {

// Depth 3 gives "[[[]]]": balanced, so only its depth can get it refused.
std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ServerJson, ReadsAnswersAndRefusesTextNestedBeyondTheLimit) {
  struct Case {
    const char* name;
    std::string text;
    bool read;
  } cases[] = {
      {"Electrum answer", R"({"jsonrpc":"2.0","id":3,"result":[{"tx_hash":"ab","height":7}]})", true},
      {"nested to the limit", nested_arrays(MAX_SERVER_JSON_DEPTH + 1), true},
      {"one level more", nested_arrays(MAX_SERVER_JSON_DEPTH + 2), false},
      // Copying this once overflowed the stack (20 000 levels, 40 KB).
      {"hostile nesting", R"({"id":0,"result":)" + nested_arrays(20000) + "}", false},
      {"deep inside a member", R"({"a":1,"b":{"c":)" + nested_arrays(100) + "}}", false},
      {"not JSON", "{\"id\":", false},
  };
  for (const auto& c : cases) {
    const nlohmann::json value = parse_server_json(c.text);
    EXPECT_EQ(!value.is_discarded(), c.read) << c.name;
    if (c.read) {
      // Compared only for accepted texts, since the plain parse would throw on the one that is not
      // JSON.
      EXPECT_EQ(value, nlohmann::json::parse(c.text)) << c.name;
    }
  }
}

}  // namespace
}  // namespace network
