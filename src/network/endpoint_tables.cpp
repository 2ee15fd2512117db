// Public servers of the kind each list needs. The order of the entries is the
// order of the attempts; keep every list short and reviewable here.
#include "network/endpoint_tables.h"

#include "network/endpoint.h"
#include "platform/environment.h"

namespace network {

// The array sizes are repeated in the extern declarations of the header, so adding or removing an
// entry means changing both. A count larger than the entries would leave an empty view, which
// to_list would copy as an empty endpoint.
const std::array<std::string_view, 2> MAINNET_ELECTRUM_ENDPOINTS = {
    "ssl://bitkey.mempool.space:50002",
    "ssl://electrum.blockstream.info:50002",
};

const std::array<std::string_view, 2> MAINNET_ESPLORA_ENDPOINTS = {
    "https://blockstream.info/api",
    "https://mempool.space/api",
};

const std::array<std::string_view, 3> SIGNET_ELECTRUM_ENDPOINTS = {
    "ssl://signet-electrumx.wakiyamap.dev:50002",
    "ssl://electrum.emzy.de:53002",
    "ssl://mempool.space:60602",
};

const std::array<std::string_view, 2> SIGNET_ESPLORA_ENDPOINTS = {
    "https://blockstream.info/signet/api",
    "https://mempool.space/signet/api",
};

namespace {

template <std::size_t N>
std::vector<std::string> to_list(const std::array<std::string_view, N>& table) {
  return {table.begin(), table.end()};
}

// Only spaces and tabs go; a line break stays and makes the entry fail its check. Blank text
// becomes an empty view.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

EndpointTables select_endpoint_tables(bitcoin::NetworkKind network) {
  if (network == bitcoin::NetworkKind::Bitcoin)
    return {to_list(MAINNET_ELECTRUM_ENDPOINTS), to_list(MAINNET_ESPLORA_ENDPOINTS)};
  // Every network other than Bitcoin gets the signet servers.
  return {to_list(SIGNET_ELECTRUM_ENDPOINTS), to_list(SIGNET_ESPLORA_ENDPOINTS)};
}

talvo::Result<EndpointTables> parse_endpoint_list(std::string_view list) {
  const std::string prefix = std::string(ENDPOINTS_VARIABLE) + ": ";
  EndpointTables tables;
  // The body runs at least once, so an empty list is read as one empty entry, which matches
  // neither scheme and fails. "a,,b" and a trailing comma fail the same way.
  for (;;) {
    const auto comma = list.find(',');
    const std::string_view entry = trim(list.substr(0, comma));
    if (entry.starts_with("ssl://")) {
      if (auto checked = parse_electrum_endpoint(entry); !checked)
        return talvo::fail(prefix + checked.error().message);
      // The parsed address served only as a check; the trimmed text is what is stored.
      tables.electrum.emplace_back(entry);
    } else if (entry.starts_with("https://")) {
      if (auto checked = check_esplora_endpoint(entry); !checked)
        return talvo::fail(prefix + checked.error().message);
      tables.esplora.emplace_back(entry);
    } else {
      return talvo::fail(prefix + "invalid entry \"" + std::string(entry) +
                         "\" (expected ssl://host:port or https://host/path)");
    }
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  // A list naming only one kind leaves the other vector empty; it is not filled from the built-in
  // tables.
  return tables;
}

namespace {

// A variable that is set but not readable text is an error, not "unset".
talvo::Result<std::optional<std::string>> read_variable(std::string_view name) {
  const std::string key(name);
  // Three outcomes leave here: an error for unreadable text, an empty optional for an unset
  // variable, and otherwise the text, which may be empty.
  if (!platform::environment_path(key)) return std::optional<std::string>{};
  auto text = platform::environment_text(key);
  if (!text) return talvo::fail(key + " is not valid text");
  return text;
}

}  // namespace

talvo::Result<BackendConfig> backend_config_from_environment(bitcoin::NetworkKind network) {
  BackendConfig config{select_endpoint_tables(network), std::nullopt};
  auto endpoints = read_variable(ENDPOINTS_VARIABLE);
  if (!endpoints) return std::unexpected(endpoints.error());
  // A variable set to an empty string still holds a value, so it reaches parse_endpoint_list and
  // is an error there.
  if (const auto& value = *endpoints) {
    auto tables = parse_endpoint_list(*value);
    if (!tables) return std::unexpected(tables.error());
    // Both built-in lists are replaced together, never merged with the user's.
    config.tables = std::move(*tables);
  }
  auto ca_file = read_variable(CA_FILE_VARIABLE);
  if (!ca_file) return std::unexpected(ca_file.error());
  if (const auto& value = *ca_file) {
    // Only emptiness is tested; the file is not opened here, so a wrong path passes this function.
    if (value->empty()) return talvo::fail(std::string(CA_FILE_VARIABLE) + " is set but empty");
    config.ca_file = *value;
  }
  return config;
}

}  // namespace network
