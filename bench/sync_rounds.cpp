// Sync benchmark: full scans against chainsim with a per-request latency
// injected, pipelined (the real client) beside the same client held to one
// request at a time. Prints wall time, requests, sequential round trips and
// bytes per case, and the speed-up as a ratio. Run by scripts/bench-sync.sh.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_wallet.h"
#include "chainsim_process.h"
#include "network/backends.h"
#include "wallet/sync.h"

namespace {

using network::AttemptOptions;
using network::TransportStats;

struct Run {
  double seconds = 0;
  TransportStats stats;
};

Run run(talvo::test::ChainsimProcess& sim, bool electrum, bool sequential) {
  AttemptOptions options;
  options.ca_file = sim.ca_file();
  options.sequential = sequential;
  TransportStats stats;
  options.stats = &stats;
  auto wallet = bench::bench_wallet("bench");
  const auto start = std::chrono::steady_clock::now();
  const chain::FullScanRequest request = wallet.full_scan_request();
  auto answer = electrum ? network::electrum_attempt(request, sim.electrum_url(), std::nullopt, options)
                         : network::esplora_attempt(request, sim.esplora_url(), std::nullopt, options);
  // The wallet's apply is part of a sync, so it is timed too.
  auto summary = answer ? wallet::apply_and_summarize(wallet, *answer)
                        : talvo::Result<wallet::SyncSummary>(std::unexpected(answer.error()));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!summary) {
    std::fprintf(stderr, "scan failed: %s\n", summary.error().message.c_str());
    std::exit(1);
  }
  return {seconds, stats};
}

void print_row(const char* wallet, int latency, const char* backend, const Run& fast, const Run& slow) {
  std::printf("| %-6s | %4d ms | %-8s | %7.2f s | %4zu | %3zu | %8llu | %7.2f s | %3zu | %5.1fx |\n", wallet,
              latency, backend, fast.seconds, fast.stats.requests, fast.stats.round_trips,
              static_cast<unsigned long long>(fast.stats.bytes_sent + fast.stats.bytes_received),
              slow.seconds, slow.stats.round_trips, slow.seconds / fast.seconds);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> latencies = {100, 400};
  if (argc > 1) latencies = {std::atoi(argv[1])};
  talvo::test::ChainsimProcess sim;
  std::printf(
      "| wallet | latency | backend  | pipelined | reqs | RTs | bytes    | one-at-a-time | RTs | speed-up "
      "|\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
  for (const char* kind : {"fresh", "used"}) {
    sim.post("/faults/clear");
    sim.post("/reset", {{"network", "signet"}, {"blocks", 110}});
    if (std::string(kind) == "used") {
      // About 60 transactions over 40 receive and 20 change addresses.
      for (std::uint32_t i = 0; i < 40; ++i)
        sim.post("/fund",
                 {{"script_hex", bitcoin::to_hex(bench::script_for("bench", chain::Keychain::External, i))},
                  {"amount", 10'000 + i}});
      for (std::uint32_t i = 0; i < 20; ++i)
        sim.post("/fund",
                 {{"script_hex", bitcoin::to_hex(bench::script_for("bench", chain::Keychain::Internal, i))},
                  {"amount", 5'000 + i}});
    }
    for (const int latency : latencies) {
      sim.post("/faults/clear");
      sim.add_fault({{"server", "any"}, {"action", "latency"}, {"latency_ms", latency}, {"count", -1}});
      for (const bool electrum : {true, false}) {
        const Run fast = run(sim, electrum, false);
        const Run slow = run(sim, electrum, true);
        print_row(kind, latency, electrum ? "Electrum" : "Esplora", fast, slow);
        std::fflush(stdout);
      }
    }
  }
  return 0;
}
