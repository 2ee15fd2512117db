// Starts a Tor runtime the way the wallet job does, from a thread of its own,
// and prints the outcome. Usage: talvo_tor_start_probe [bootstrap limit in s].
// The runtime is found through TALVO_WALLET_HOME and XDG_DATA_HOME as usual.
// Tests kill this program in the middle of a bootstrap and then look for Tor
// processes it left behind.
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tor/bootstrap.h"

int main(int argc, char** argv) {
  tor::TorStartOptions options;
  if (argc > 1) options.timing.bootstrap_limit = std::chrono::seconds(std::atoi(argv[1]));
  int exit_code = 1;
  std::thread job([&] {
    auto runtime = tor::start_tor_runtime(options);
    if (runtime) {
      std::printf("probe: ready at %s\n", runtime->socks_addr().c_str());
      exit_code = 0;
    } else {
      std::printf("probe: %s\n", runtime.error().message.c_str());
    }
  });
  job.join();
  std::fflush(stdout);
  return exit_code;
}
