// Depth-limited JSON reading; see server_json.h.
#include "network/server_json.h"

namespace network {

nlohmann::json parse_server_json(std::string_view text) {
  using nlohmann::json;
  bool too_deep = false;
  // Returning false drops the element, so nothing deeper than the limit is
  // ever built; the flag then refuses the whole text.
  const json::parser_callback_t limit_depth = [&too_deep](int depth, json::parse_event_t, json&) {
    if (depth > MAX_SERVER_JSON_DEPTH) too_deep = true;
    return !too_deep;
  };
  json value = json::parse(text, limit_depth, /*allow_exceptions=*/false);
  if (too_deep) return json(json::value_t::discarded);
  return value;
}

}  // namespace network
