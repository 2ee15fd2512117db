// The delaying TCP proxy of the sync benchmarks (bench/delay_proxy.js) as a
// child process: listeners in front of chainsim's servers, and the round trips
// it counted along the chain of waits.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "child_process.h"

namespace bench {

struct ProxyStats {
  int round_trips = 0;
  int connections = 0;
};

class DelayProxy {
 public:
  explicit DelayProxy(int delay_ms)
      : child_(std::make_unique<talvo::test::ChildProcess>(std::vector<std::string>{
            TALVO_NODE, std::string(TALVO_BENCH_DIR) + "/delay_proxy.js", std::to_string(delay_ms)})) {}

  // A new listener forwarding to 127.0.0.1:`port`; returns its own port.
  int listen(int port) { return ask("listen " + std::to_string(port))["port"].get<int>(); }

  // The traffic since the last call.
  ProxyStats take_stats() {
    const auto stats = ask("stats");
    return {stats["round_trips"].get<int>(), stats["connections"].get<int>()};
  }

 private:
  nlohmann::json ask(const std::string& command) {
    child_->write_all(command + "\n");
    return nlohmann::json::parse(child_->read_line(std::chrono::seconds(10)));
  }

  std::unique_ptr<talvo::test::ChildProcess> child_;
};

}  // namespace bench
