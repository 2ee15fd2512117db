// The names that differ between Windows and Linux for the Tor runtime: the two
// programs, the setup script and the transport path as the configuration
// writes it; each system's in runtime_names_win.cpp and runtime_names_posix.cpp.
#pragma once

#include <string_view>

namespace tor {

extern const std::string_view TOR_PROGRAM_NAME;
extern const std::string_view LYREBIRD_PROGRAM_NAME;
extern const std::string_view SETUP_SCRIPT_NAME;
extern const std::string_view TRANSPORT_PATH_IN_TORRC;

inline constexpr std::string_view RUNTIME_HOME_VARIABLE = "TALVO_WALLET_HOME";

}  // namespace tor
