// Starting Tor from the working copy: data directory, transport location
// check, configuration file, banner, then the process itself.
#pragma once

#include <filesystem>

#include "platform/process.h"
#include "platform/result.h"
#include "tor/runtime_location.h"
#include "tor/torrc.h"

namespace tor {

struct LaunchedTor {
  platform::Process process;
  std::filesystem::path data_directory;
};

// Runs Tor as `<tor_exe> -f torrc` in its own folder; the process is not
// waited for. The transport must be exactly pluggable_transports/<lyrebird>
// beside the Tor program, since that is the path the configuration names.
talvo::Result<LaunchedTor> launch_tor(const RuntimePaths& paths, const TorEndpoints& endpoints = {});

}  // namespace tor
