// The Tor runtime's names on Windows.
#include "tor/runtime_names.h"

namespace tor {

const std::string_view TOR_PROGRAM_NAME = "tor.exe";
const std::string_view LYREBIRD_PROGRAM_NAME = "lyrebird.exe";
// Run by Windows PowerShell (platform::script_process_options).
const std::string_view SETUP_SCRIPT_NAME = "setup_tor_runtime.ps1";
const std::string_view TRANSPORT_PATH_IN_TORRC = "pluggable_transports\\lyrebird.exe";

}  // namespace tor
