// Reading JSON a server sent. The parser itself works without recursion, but
// copying a value (json::value() hands out copies), comparing or printing it
// recurses once per level of nesting, so a few kilobytes of brackets from a
// hostile server would exhaust the stack. Values nested deeper than any real
// answer are therefore refused while they are read.
#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace network {

// Real Electrum and Esplora answers nest fewer than ten levels.
inline constexpr int MAX_SERVER_JSON_DEPTH = 64;

// The value of `text`, or a discarded value (neither object, array nor
// anything else a caller accepts) when the text is not JSON or nests deeper
// than MAX_SERVER_JSON_DEPTH.
nlohmann::json parse_server_json(std::string_view text);

}  // namespace network
