// Endpoint texts as the tables and the TALVO_WALLET_ENDPOINTS variable give
// them: "ssl://host:port" for Electrum over TLS, "https://host[:port][/path]"
// for an Esplora API base URL (no trailing slash).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace network {

struct ElectrumAddress {
  std::string host;
  std::uint16_t port = 0;
};

talvo::Result<ElectrumAddress> parse_electrum_endpoint(std::string_view endpoint);
// Checks the form of an Esplora base URL; the URL itself is used unchanged.
talvo::Result<void> check_esplora_endpoint(std::string_view endpoint);

}  // namespace network
