// Sync benchmark: long-used wallets built on chainsim (bench/used_wallets.h)
// synced through a proxy that holds every chunk a fixed time after it arrives
// (bench/delay_proxy.js), as a client over Tor sees its server: 300 ms for
// Electrum (a 600 ms round trip), 100 ms for Esplora, whose scans take
// hundreds of round trips of 5 requests each (the round trips counted do not
// depend on the delay; the time does). Per wallet and
// backend it prints the round trips the proxy counted (TLS included) beside
// the naive minimum: on Electrum that of the wallet's layout (one history
// flight per stop-gap step, the transactions riding with the next one), on
// Esplora, where every request waits for a slot, the handshake plus the
// scan's requests over the 5 slots; the scripts asked beside
// those a scan extending the stop gap at a time asks, requests, bytes, the
// peak resident memory above the process before the sync, and the CPU time of
// the same sync with no delay (the best of three). Run by scripts/bench-sync.sh.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "chainsim_process.h"
#include "delay_proxy.h"
#include "network/backends.h"
#include "network/scan_options.h"
#include "resident_memory.h"
#include "used_wallets.h"
#include "wallet/sync.h"

namespace {

using network::AttemptOptions;
using network::TransportStats;

using bench::reset_peak;
using bench::status_kib;

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// History flights of a scan that sees a script's history at once and extends
// its window to the stop gap past the last used index each time.
int naive_history_flights(const std::vector<std::uint32_t>& used) {
  const std::uint32_t gap = network::SCAN_STOP_GAP;
  std::uint32_t end = gap;
  int flights = 1;
  for (;;) {
    std::int64_t last = -1;
    for (const std::uint32_t index : used)
      if (index < end) last = std::max<std::int64_t>(last, index);
    if (last + 1 + gap <= end) return flights;
    end = static_cast<std::uint32_t>(last + 1 + gap);
    ++flights;
  }
}

// Scripts a scan extending the stop gap at a time asks for: up to the stop gap
// past the last used index, per keychain.
std::size_t stepwise_scripts(const bench::BuiltWallet& built) {
  return static_cast<std::size_t>(built.last_receive + 1 + network::SCAN_STOP_GAP + built.last_change + 1 +
                                  network::SCAN_STOP_GAP);
}

struct Run {
  double seconds = 0;
  TransportStats stats;
  std::size_t scripts_asked = 0;
  long peak_kib = 0;
  std::size_t transactions = 0;
};

// Script histories the servers were asked for: Electrum's get_history and
// Esplora's first page of a script's list.
std::size_t scripts_asked(const talvo::test::ChainsimProcess& sim) {
  static const std::regex first_page("^/scripthash/[0-9a-f]{64}/txs$");
  std::size_t count = 0;
  for (const auto& entry : sim.request_log()) {
    const auto method = entry.value("method", "");
    if (method == "blockchain.scripthash.get_history") ++count;
    if (method == "GET" && std::regex_match(entry.value("path", ""), first_page)) ++count;
  }
  return count;
}

Run sync_once(const talvo::test::ChainsimProcess& sim, bool electrum, const std::string& endpoint) {
  AttemptOptions options;
  options.ca_file = sim.ca_file();
  TransportStats stats;
  options.stats = &stats;
  network::EndpointTables tables;
  (electrum ? tables.electrum : tables.esplora).push_back(endpoint);
  auto target = bench::used_wallet();
  sim.clear_log();
  const long before = status_kib("VmRSS");
  reset_peak();
  const auto start = std::chrono::steady_clock::now();
  auto summary = wallet::sync_direct(target.chain, tables, options);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!summary) {
    std::fprintf(stderr, "sync failed: %s\n", summary.error().message.c_str());
    std::exit(1);
  }
  return {seconds, stats, scripts_asked(sim), status_kib("VmHWM") - before, summary->tx_count};
}

double best_cpu(const talvo::test::ChainsimProcess& sim, bool electrum, const std::string& endpoint) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    AttemptOptions options;
    options.ca_file = sim.ca_file();
    network::EndpointTables tables;
    (electrum ? tables.electrum : tables.esplora).push_back(endpoint);
    auto target = bench::used_wallet();
    const double start = cpu_seconds();
    if (!wallet::sync_direct(target.chain, tables, options)) std::exit(1);
    best = std::min(best, cpu_seconds() - start);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int delay_ms = argc > 1 ? std::atoi(argv[1]) : 300;
  const int esplora_delay_ms = argc > 2 ? std::atoi(argv[2]) : 100;
  const std::string only = argc > 3 ? argv[3] : "";  // one wallet by name, e.g. "500 tx"
  const bench::Layout layouts[] = {
      {"5 tx", 5, 40, 4, 2},
      {"50 tx", 50, 40, 4, 2},
      {"500 tx", 500, 40, 5, 3},
      {"150 tx in", 150, 0, 4, 1},
  };
  talvo::test::ChainsimProcess sim;
  bench::DelayProxy proxy(delay_ms);
  bench::DelayProxy esplora_proxy(esplora_delay_ms);
  const std::string electrum = "ssl://localhost:" + std::to_string(proxy.listen(sim.electrum_port()));
  const std::string esplora =
      "https://localhost:" + std::to_string(esplora_proxy.listen(sim.esplora_port())) + "/api";
  const std::string electrum_direct = sim.electrum_url();
  const std::string esplora_direct = sim.esplora_url();
  // Warm-up: TLS and the allocator's arenas, so the first row pays nothing extra.
  bench::build_used_wallet(sim, layouts[0]);
  (void)best_cpu(sim, true, electrum_direct);

  std::printf(
      "each chunk held a fixed time after it arrives; round trips counted by the proxy, TLS included;\n"
      "naive: Electrum, the layout's history flights; Esplora, the handshake plus requests over 5 slots\n\n");
  std::printf(
      "| wallet | used to (recv/change) | backend | RTT | RTs | naive | RTs/naive | time | scripts | "
      "/stepwise | "
      "requests | bytes | peak RSS | CPU, no delay |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const auto& layout : layouts) {
    if (!only.empty() && only != layout.name) continue;
    const bench::BuiltWallet built = bench::build_used_wallet(sim, layout);
    const int naive =
        1 + std::max(naive_history_flights(built.receive_used), naive_history_flights(built.change_used)) + 1;
    const std::size_t stepwise = stepwise_scripts(built);
    for (const bool is_electrum : {true, false}) {
      bench::DelayProxy& through = is_electrum ? proxy : esplora_proxy;
      (void)through.take_stats();
      const Run run = sync_once(sim, is_electrum, is_electrum ? electrum : esplora);
      const bench::ProxyStats proxied = through.take_stats();
      const double cpu = best_cpu(sim, is_electrum, is_electrum ? electrum_direct : esplora_direct);
      const std::size_t slots = network::ESPLORA_PARALLEL_REQUESTS;
      const int least = is_electrum ? naive : static_cast<int>(1 + (run.stats.requests + slots - 1) / slots);
      std::printf(
          "| %s (%zu synced) | %lld/%lld | %s | %d ms | %d | %d | %.2f | %.1f s | %zu | %.2f | %zu | %.2f MB "
          "| "
          "%.1f MiB | %.3f s |\n",
          layout.name, run.transactions, static_cast<long long>(built.last_receive),
          static_cast<long long>(built.last_change), is_electrum ? "Electrum" : "Esplora",
          2 * (is_electrum ? delay_ms : esplora_delay_ms), proxied.round_trips, least,
          static_cast<double>(proxied.round_trips) / least, run.seconds, run.scripts_asked,
          static_cast<double>(run.scripts_asked) / static_cast<double>(stepwise), run.stats.requests,
          static_cast<double>(run.stats.bytes_sent + run.stats.bytes_received) / 1e6,
          static_cast<double>(run.peak_kib) / 1024.0, cpu);
      std::fflush(stdout);
    }
  }
  return 0;
}
