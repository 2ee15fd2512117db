// Builds and writes the Tor configuration.
#include "tor/torrc.h"

#include "platform/whole_file.h"
#include "tor/bridge_config.h"
#include "tor/runtime_names.h"

namespace tor {

// The fingerprint is written twice: Tor takes the bare one after the address as the bridge's
// identity, and the key=value items that follow are handed to the snowflake transport. Items are
// separated by single spaces, so no value may contain one.
std::string snowflake_bridge_line() {
  const SnowflakeBridge& bridge = SNOWFLAKE_BRIDGE;
  std::string line = "Bridge snowflake ";
  line += bridge.address;
  line += ' ';
  line += bridge.fingerprint;
  line += " fingerprint=";
  line += bridge.fingerprint;
  line += " url=";
  line += bridge.broker_url;
  line += " front=";
  line += bridge.front_domains;
  line += " ice=";
  line += bridge.stun_servers;
  line += " utls-imitate=";
  line += bridge.utls_imitate;
  return line;
}

std::string torrc_text(const TorEndpoints& endpoints) {
  std::string text;
  auto line = [&](std::string_view content) {
    text += content;
    text += '\n';
  };
  line("UseBridges 1");
  line("SocksPort " + endpoints.socks_addr);
  line("ControlPort " + endpoints.control_addr);
  line("CookieAuthentication 1");
  // A bare name is resolved against the directory Tor is started in, and the same holds for the
  // log file below.
  line("DataDirectory " + std::string(DATA_DIRECTORY_NAME));
  // The word "snowflake" must match the transport named in the bridge line, or Tor has no program
  // for that bridge.
  line("ClientTransportPlugin snowflake exec " + std::string(TRANSPORT_PATH_IN_TORRC));
  line(snowflake_bridge_line());
  line("SafeLogging 1");
  line("Log notice stdout");
  line("Log notice file " + std::string(LOG_FILE_NAME));
  return text;
}

talvo::Result<void> write_torrc(const std::filesystem::path& path, const TorEndpoints& endpoints) {
  return platform::write_whole_file(path, torrc_text(endpoints));
}

}  // namespace tor
