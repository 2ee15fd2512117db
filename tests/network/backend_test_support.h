// What the backend tests share: a wallet of plain P2WPKH scripts derived from
// their keychain and index (no keys needed to scan), an attempt whose answer
// the wallet applies as a sync does, one chainsim server per test program
// reset before each test, and a real SOCKS5 proxy (microsocks) on a free
// loopback port.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "bitcoin/hash.h"
#include "chain/wallet.h"
#include "chainsim_process.h"
#include "child_process.h"
#include "network/backends.h"
#include "network/scan_common.h"
#include "scoped_environment.h"
#include "test_socket.h"
#include "wallet/sync.h"

namespace network::testing {

inline bitcoin::Bytes test_script(chain::Keychain keychain, std::uint32_t index) {
  const std::string tag =
      std::string(keychain == chain::Keychain::External ? "receive " : "change ") + std::to_string(index);
  const auto hash = bitcoin::hash160(bitcoin::as_bytes(tag));
  bitcoin::Bytes script = {0x00, 0x14};
  script.insert(script.end(), hash.begin(), hash.end());
  return script;
}

inline std::string test_script_hex(chain::Keychain keychain, std::uint32_t index) {
  return bitcoin::to_hex(test_script(keychain, index));
}

inline std::string test_script_hash(chain::Keychain keychain, std::uint32_t index) {
  return script_hash_hex(test_script(keychain, index));
}

inline chain::Wallet test_wallet(bitcoin::NetworkKind network = bitcoin::NetworkKind::Signet) {
  return chain::Wallet(
      network, [](std::uint32_t i) { return test_script(chain::Keychain::External, i); },
      [](std::uint32_t i) { return test_script(chain::Keychain::Internal, i); });
}

// One attempt, its answer applied to `wallet` within the attempt's limits.
inline talvo::Result<wallet::SyncSummary> applied(chain::Wallet& wallet,
                                                  const talvo::Result<BackendAnswer>& answer) {
  if (!answer) return std::unexpected(answer.error());
  return wallet::apply_and_summarize(wallet, *answer);
}

inline talvo::Result<wallet::SyncSummary> electrum_sync(chain::Wallet& wallet, const std::string& endpoint,
                                                        const std::optional<std::string>& socks_address,
                                                        const AttemptOptions& options = {}) {
  return applied(wallet, electrum_attempt(wallet.full_scan_request(), endpoint, socks_address, options));
}

inline talvo::Result<wallet::SyncSummary> esplora_sync(chain::Wallet& wallet, const std::string& endpoint,
                                                       const std::optional<std::string>& socks_address,
                                                       const AttemptOptions& options = {}) {
  return applied(wallet, esplora_attempt(wallet.full_scan_request(), endpoint, socks_address, options));
}

using talvo::test::free_port;
using talvo::test::port_accepts;
using talvo::test::ScopedEnvironment;

// microsocks listening on 127.0.0.1; stops with this object.
class Microsocks {
 public:
  Microsocks() : port_(free_port()) {
    process_ = std::make_unique<talvo::test::ChildProcess>(
        std::vector<std::string>{TALVO_MICROSOCKS, "-i", "127.0.0.1", "-p", std::to_string(port_)});
    for (int i = 0; i < 200 && !port_accepts(port_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }

 private:
  int port_;
  std::unique_ptr<talvo::test::ChildProcess> process_;
};

// One chainsim for the whole test program, on a fresh chain for every test.
class ChainsimTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    if (!sim_) sim_ = new talvo::test::ChainsimProcess();
  }
  void SetUp() override {
    sim().post("/faults/clear");
    sim().post("/shuffle", {{"enabled", false}});
    sim().post("/reset", {{"network", "signet"}, {"blocks", 110}});
    sim().clear_log();
  }
  static talvo::test::ChainsimProcess& sim() { return *sim_; }

  AttemptOptions options(std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
    AttemptOptions o;
    o.ca_file = sim().ca_file();
    o.timeout = timeout;
    o.scan.now = [] { return std::uint64_t{1'700'000'000}; };
    return o;
  }

  // Pays `amount` to the wallet's script; returns the txid.
  std::string fund(chain::Keychain keychain, std::uint32_t index, std::uint64_t amount,
                   bool confirmed = true) const {
    return sim()
        .post("/fund", {{"script_hex", test_script_hex(keychain, index)},
                        {"amount", amount},
                        {"confirmed", confirmed}})["txid"]
        .get<std::string>();
  }

  // How many requests of the log reached `listener` ("electrum", "esplora", ...).
  static int requests_at(const std::string& listener) {
    int n = 0;
    for (const auto& entry : sim().request_log())
      if (entry.value("server", "") == listener) ++n;
    return n;
  }

  // Requests of the log whose Electrum method or Esplora path matches.
  static std::vector<nlohmann::json> logged(const std::string& protocol, const std::string& what) {
    std::vector<nlohmann::json> out;
    for (const auto& entry : sim().request_log()) {
      if (entry.value("protocol", "") != protocol) continue;
      const std::string key = protocol == "electrum" ? entry.value("method", "") : entry.value("path", "");
      if (key.find(what) != std::string::npos) out.push_back(entry);
    }
    return out;
  }

 private:
  static inline talvo::test::ChainsimProcess* sim_ = nullptr;  // lives until the program ends
};

}  // namespace network::testing
