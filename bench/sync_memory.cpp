// Memory benchmark: the peak resident memory of this process during syncs
// against chainsim, above the same process idle (after one honest sync, so
// TLS and the trusted roots are loaded). A wallet of 300 transactions of about
// 100 kB each syncs over both backends: its peak is held to twice the raw size
// of its transactions plus 32 MiB. The hostile Electrum cases send the largest
// answers the client's limits let through: histories and transactions at the
// line limit, and many mid-size transactions. Prints MiB per case, with the
// peak per MiB the server sent as a ratio. Linux only (/proc). Run by
// scripts/bench-memory.sh.
#include <chrono>
#include <cstdio>
#include <string>

#include "bench_wallet.h"
#include "chainsim_process.h"
#include "network/backends.h"
#include "network/transport.h"
#include "resident_memory.h"
#include "wallet/sync.h"

namespace {

using bench::reset_peak;
using bench::status_kib;

double mib(long kib) { return static_cast<double>(kib) / 1024.0; }

struct Outcome {
  long peak_growth_kib;
  std::string result;
  std::uint64_t bytes_received;
};

Outcome sync_once(talvo::test::ChainsimProcess& sim, long idle_kib, std::size_t flight_bytes,
                  bool electrum = true) {
  network::AttemptOptions options;
  options.ca_file = sim.ca_file();
  options.scan.max_flight_bytes = flight_bytes;
  options.timeout = std::chrono::minutes(5);  // chainsim makes thousands of transactions per answer
  network::TransportStats stats;
  options.stats = &stats;
  reset_peak();
  std::string result;
  {
    auto wallet = bench::bench_wallet("memory");
    auto answer =
        electrum
            ? network::electrum_attempt(wallet.full_scan_request(), sim.electrum_url(), std::nullopt, options)
            : network::esplora_attempt(wallet.full_scan_request(), sim.esplora_url(), std::nullopt, options);
    auto summary = answer ? wallet::apply_and_summarize(wallet, *answer)
                          : talvo::Result<wallet::SyncSummary>(std::unexpected(answer.error()));
    result = summary ? "synced, " + std::to_string(summary->tx_count) + " transactions"
                     : "failed: " + summary.error().message.substr(0, summary.error().message.find('\n'));
  }
  return {status_kib("VmHWM") - idle_kib, result, stats.bytes_received};
}

}  // namespace

int main() {
  talvo::test::ChainsimProcess sim;
  const std::size_t round_budget = network::ScanOptions{}.max_flight_bytes;

  // Honest wallet: 60 transactions over 40 receive and 20 change scripts.
  sim.post("/reset", {{"network", "signet"}, {"blocks", 110}});
  for (std::uint32_t i = 0; i < 40; ++i)
    sim.post("/fund",
             {{"script_hex", bitcoin::to_hex(bench::script_for("memory", chain::Keychain::External, i))},
              {"amount", 10'000 + i}});
  for (std::uint32_t i = 0; i < 20; ++i)
    sim.post("/fund",
             {{"script_hex", bitcoin::to_hex(bench::script_for("memory", chain::Keychain::Internal, i))},
              {"amount", 5'000 + i}});
  (void)sync_once(sim, 0, round_budget);  // warm-up: TLS, trusted roots, allocator arenas
  const long idle = status_kib("VmRSS");
  const Outcome honest = sync_once(sim, status_kib("VmRSS"), round_budget);

  struct Case {
    const char* name;
    int txs;       // made-up transactions per history
    int tx_bytes;  // size of each
    std::size_t flight_bytes;
  } cases[] = {
      {"histories at the line limit", 9'500, 200, round_budget},
      {"transactions at the line limit", 1, 500'000, round_budget},
      {"many 8 kB transactions", 25, 8'000, round_budget},
      {"many 1 kB transactions", 250, 1'000, round_budget},
  };
  std::printf("idle process: %.1f MiB resident; limits: line %zu, round %zu bytes\n\n", mib(idle),
              network::MAX_ELECTRUM_LINE_BYTES, round_budget);
  std::printf("| case | peak above idle | peak / received | received | result |\n|---|---|---|---|---|\n");
  const auto received_mib = [](const Outcome& o) {
    return static_cast<double>(o.bytes_received) / (1024.0 * 1024.0);
  };
  std::printf("| honest wallet, 60 transactions | %.1f MiB | %.2f | %.2f MiB | %s |\n",
              mib(honest.peak_growth_kib), mib(honest.peak_growth_kib) / received_mib(honest),
              received_mib(honest), honest.result.c_str());
  double worst = 0;
  for (const auto& c : cases) {
    sim.post("/faults/clear");
    sim.add_fault({{"server", "electrum"},
                   {"match", "get_history|transaction.get$"},
                   {"action", "flood"},
                   {"txs", c.txs},
                   {"tx_bytes", c.tx_bytes},
                   {"count", -1}});
    const long before = status_kib("VmRSS");
    const Outcome o = sync_once(sim, before, c.flight_bytes);
    const double growth = mib(o.peak_growth_kib + (before - idle));
    worst = std::max(worst, growth);
    std::printf("| %s | %.1f MiB | %.2f | %.1f MiB | %s |\n", c.name, growth, growth / received_mib(o),
                received_mib(o), o.result.c_str());
    std::fflush(stdout);
  }
  std::printf("\nworst hostile peak above idle: %.1f MiB (goal: at most 64 MiB)\n\n", worst);

  // 300 payments to every other receive index, each in a transaction of about
  // 100 kB filled out with OP_RETURN outputs, as a batch payout's outputs.
  sim.post("/faults/clear");
  sim.post("/reset", {{"network", "signet"}, {"blocks", 110}});
  const std::string filler = "6a4d0c27" + std::string(2 * 9'996, '6');
  std::uint64_t raw_bytes = 0;
  for (std::uint32_t i = 0; i < 300; ++i) {
    nlohmann::json outputs = nlohmann::json::array(
        {{{"script_hex", bitcoin::to_hex(bench::script_for("memory", chain::Keychain::External, 2 * i))},
          {"amount", 20'000 + i}}});
    for (int k = 0; k < 10; ++k) outputs.push_back({{"script_hex", filler}, {"amount", 1}});
    const auto funded = sim.post("/fund", {{"outputs", outputs}, {"confirmed", false}});
    raw_bytes += funded["hex"].get<std::string>().size() / 2;
    if (i % 10 == 9) sim.mine(1);
  }
  const double raw_mib = static_cast<double>(raw_bytes) / (1024.0 * 1024.0);
  const double allowed = 2 * raw_mib + 32;
  std::printf(
      "| wallet of 300 large transactions (%.1f MiB raw) | peak above idle | peak / raw | received | result "
      "|\n",
      raw_mib);
  std::printf("|---|---|---|---|---|\n");
  double large_worst = 0;
  for (const bool electrum : {true, false}) {
    const Outcome o = sync_once(sim, idle, round_budget, electrum);
    large_worst = std::max(large_worst, mib(o.peak_growth_kib));
    std::printf("| %s | %.1f MiB | %.2f | %.1f MiB | %s |\n", electrum ? "Electrum" : "Esplora",
                mib(o.peak_growth_kib), mib(o.peak_growth_kib) / raw_mib, received_mib(o), o.result.c_str());
    std::fflush(stdout);
  }
  std::printf("\nlarge wallet's worst peak above idle: %.1f MiB (goal: at most 2 x %.1f + 32 = %.1f MiB)\n",
              large_worst, raw_mib, allowed);
  return worst <= 64.0 && large_worst <= allowed ? 0 : 1;
}
