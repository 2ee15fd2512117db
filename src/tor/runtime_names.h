// The names that differ between Windows and Linux for the Tor runtime: the two
// programs, the setup script and what runs it, the per-user folder variable
// and the transport path as the configuration writes it.
#pragma once

#include <string_view>

namespace tor {

#ifdef _WIN32
inline constexpr std::string_view TOR_PROGRAM_NAME = "tor.exe";
inline constexpr std::string_view LYREBIRD_PROGRAM_NAME = "lyrebird.exe";
inline constexpr std::string_view SETUP_SCRIPT_NAME = "setup_tor_runtime.ps1";
// The setup script runs under Windows PowerShell, named by its full path below
// the system folder as Windows reports it (not %SystemRoot%, which the
// caller's environment sets), so that nothing can stand in for it.
inline constexpr std::string_view POWERSHELL_BELOW_SYSTEM_FOLDER = "WindowsPowerShell\\v1.0\\powershell.exe";
inline constexpr std::string_view USER_DATA_VARIABLE = "LOCALAPPDATA";
inline constexpr std::string_view TRANSPORT_PATH_IN_TORRC = "pluggable_transports\\lyrebird.exe";
#else
inline constexpr std::string_view TOR_PROGRAM_NAME = "tor";
inline constexpr std::string_view LYREBIRD_PROGRAM_NAME = "lyrebird";
inline constexpr std::string_view SETUP_SCRIPT_NAME = "setup_tor_runtime.sh";
inline constexpr std::string_view SETUP_SCRIPT_RUNNER = "/bin/sh";
// XDG_DATA_HOME when set, else $HOME/.local/share.
inline constexpr std::string_view USER_DATA_VARIABLE = "XDG_DATA_HOME";
inline constexpr std::string_view HOME_VARIABLE = "HOME";
inline constexpr std::string_view TRANSPORT_PATH_IN_TORRC = "pluggable_transports/lyrebird";
#endif

inline constexpr std::string_view RUNTIME_HOME_VARIABLE = "TALVO_WALLET_HOME";

}  // namespace tor
