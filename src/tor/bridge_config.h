// The Snowflake bridge the configuration names. These values are the Tor
// Project's current defaults (tor-browser-build, pt_config.json, April 2026);
// the broker, its front domains and the STUN list change from time to time,
// so they live here and nowhere else.
#pragma once

#include <string_view>

namespace tor {

struct SnowflakeBridge {
  std::string_view address;      // IPv4 address and port
  std::string_view fingerprint;  // 40 upper-case hexadecimal digits
  std::string_view broker_url;
  std::string_view front_domains;  // two domains, comma-separated
  std::string_view stun_servers;   // "stun:host:port" entries, comma-separated
  std::string_view utls_imitate;
};

inline constexpr SnowflakeBridge SNOWFLAKE_BRIDGE{
    .address = "192.0.2.3:80",
    .fingerprint = "2B280B23E1107BB62ABFC40DDCC8824814F80A72",
    .broker_url = "https://1098762253.rsc.cdn77.org/",
    .front_domains = "app.datapacket.com,www.datapacket.com",
    .stun_servers =
        "stun:stun.epygi.com:3478,stun:stun.uls.co.za:3478,stun:stun.voipgate.com:3478,"
        "stun:stun.mixvoip.com:3478,stun:stun.telnyx.com:3478,stun:stun.hot-chilli.net:3478,"
        "stun:stun.fitauto.ru:3478,stun:stun.m-online.net:3478",
    .utls_imitate = "hellorandomizedalpn",
};

}  // namespace tor
