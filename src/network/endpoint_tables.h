// The built-in backend servers of each network, in the order they are tried,
// and the optional replacement of them by the user's own servers.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bitcoin/network.h"
#include "platform/result.h"

namespace network {

extern const std::array<std::string_view, 2> MAINNET_ELECTRUM_ENDPOINTS;
extern const std::array<std::string_view, 2> MAINNET_ESPLORA_ENDPOINTS;
extern const std::array<std::string_view, 3> SIGNET_ELECTRUM_ENDPOINTS;
extern const std::array<std::string_view, 2> SIGNET_ESPLORA_ENDPOINTS;

struct EndpointTables {
  std::vector<std::string> electrum;
  std::vector<std::string> esplora;
};

// The two built-in lists of the wallet's network.
EndpointTables select_endpoint_tables(bitcoin::NetworkKind network);

// Where a synchronisation or broadcast goes: the servers and the extra trusted
// CA. Read from the environment for each call; nothing is kept.
struct BackendConfig {
  EndpointTables tables;
  std::optional<std::string> ca_file;
};

// Name of the variable that replaces the built-in tables with own servers:
// comma-separated "ssl://host:port" (Electrum) and "https://host[:port][/path]"
// (Esplora) entries, tried in the order given within each kind.
inline constexpr std::string_view ENDPOINTS_VARIABLE = "TALVO_WALLET_ENDPOINTS";
// Name of the variable naming one more trusted CA file (PEM).
inline constexpr std::string_view CA_FILE_VARIABLE = "TALVO_WALLET_CA_FILE";

// Parses a TALVO_WALLET_ENDPOINTS value. Any malformed entry, or no entry at
// all, is an error naming it: never a silent fall back to public servers.
talvo::Result<EndpointTables> parse_endpoint_list(std::string_view list);

// The built-in tables of `network`, or the own servers when the variable is
// set; the CA file when its variable is set (an empty value is an error).
talvo::Result<BackendConfig> backend_config_from_environment(bitcoin::NetworkKind network);

}  // namespace network
