// The Tor runtime's names on Linux.
#include "tor/runtime_names.h"

namespace tor {

const std::string_view TOR_PROGRAM_NAME = "tor";
const std::string_view LYREBIRD_PROGRAM_NAME = "lyrebird";
// Run by /bin/sh (platform::script_process_options).
const std::string_view SETUP_SCRIPT_NAME = "setup_tor_runtime.sh";
const std::string_view TRANSPORT_PATH_IN_TORRC = "pluggable_transports/lyrebird";

}  // namespace tor
