// The Tor configuration file: Snowflake bridges only, a SOCKS and a control
// listener on fixed loopback addresses, cookie authentication, and every file
// kept beside the Tor program.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace tor {

inline constexpr std::string_view TOR_SOCKS_ADDR = "127.0.0.1:9250";
inline constexpr std::string_view TOR_CONTROL_ADDR = "127.0.0.1:9251";

inline constexpr std::string_view TORRC_NAME = "torrc";
inline constexpr std::string_view DATA_DIRECTORY_NAME = "talvo_data";
inline constexpr std::string_view LOG_FILE_NAME = "talvo_tor_bootstrap.log";

// The two listeners. The product always uses the fixed addresses; tests may
// move them to free ports.
struct TorEndpoints {
  std::string socks_addr{TOR_SOCKS_ADDR};
  std::string control_addr{TOR_CONTROL_ADDR};
};

// "Bridge snowflake <address> <fingerprint> fingerprint=... url=... front=... ice=... utls-imitate=..."
std::string snowflake_bridge_line();

// The ten lines of the configuration, each ended by a line feed.
std::string torrc_text(const TorEndpoints& endpoints = {});

// Creates or replaces the file with torrc_text, in one write.
talvo::Result<void> write_torrc(const std::filesystem::path& path, const TorEndpoints& endpoints = {});

}  // namespace tor
