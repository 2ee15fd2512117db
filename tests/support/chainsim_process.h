// The chainsim test server (tests/fixtures/chainsim) as a child process of a
// test: a deterministic chain rooted at the real mainnet or Signet genesis,
// served over the Electrum protocol (TLS) and the Esplora API (HTTPS) on
// loopback with a test certificate authority, and driven through its control
// channel (plain HTTP JSON on 127.0.0.1). The server ends with this object.
//
// Control calls throw std::runtime_error when the server refuses them, so a
// test fails with chainsim's own reason.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace talvo::test {

class ChildProcess;

struct ChainsimOptions {
  std::string network = "signet";  // "signet" or "bitcoin"
  int blocks = 110;                // blocks above the genesis block at start
};

// The control request never got through: the connection failed, not chainsim.
struct ControlConnectionFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ChainsimProcess {
 public:
  explicit ChainsimProcess(ChainsimOptions options = {});
  ChainsimProcess(const ChainsimProcess&) = delete;
  ChainsimProcess& operator=(const ChainsimProcess&) = delete;
  ~ChainsimProcess();

  // Endpoints in the form of the wallet's server tables.
  std::string electrum_url() const;            // "ssl://localhost:PORT"
  std::string electrum_wrongname_url() const;  // same data, certificate for "wrong.example"
  std::string esplora_url() const;             // "https://localhost:PORT/api"
  std::string esplora_wrongname_url() const;
  // Same data, certificate naming "localhost" only as its subject, no SAN.
  std::string electrum_cnonly_url() const;
  std::string esplora_cnonly_url() const;
  // The PEM file of the test certificate authority that signed both leaves.
  const std::string& ca_file() const { return ca_file_; }

  int electrum_port() const { return electrum_port_; }
  int electrum_wrongname_port() const { return electrum_wrongname_port_; }
  int esplora_port() const { return esplora_port_; }
  int esplora_wrongname_port() const { return esplora_wrongname_port_; }
  int control_port() const { return control_port_; }

  // Any control route (see tests/fixtures/chainsim/README.md).
  nlohmann::json get(const std::string& path) const;
  nlohmann::json post(const std::string& path, const nlohmann::json& body = nlohmann::json::object()) const;

  // Shorthands for the common routes.
  nlohmann::json state() const { return get("/state"); }
  nlohmann::json mine(int count = 1) const { return post("/mine", {{"count", count}}); }
  // Pays `amount` satoshis to `address`; {"txid", "hex", "height" (null when unconfirmed)}.
  nlohmann::json fund(const std::string& address, std::uint64_t amount, bool confirmed = true) const;
  nlohmann::json history(const std::string& address) const {
    return post("/history", {{"address", address}});
  }
  nlohmann::json add_fault(const nlohmann::json& rule) const { return post("/faults", rule); }
  void clear_faults() const { post("/faults/clear"); }
  // Every request the servers saw: {"protocol", "server", "connection", "method", "params" | "path", ...}.
  nlohmann::json request_log() const { return get("/log"); }
  void clear_log() const { post("/log/clear"); }
  // Per listener: {"tcp", "tls", "open"} connection counts.
  nlohmann::json connections() const { return get("/connections"); }

 private:
  nlohmann::json call(const std::string& method, const std::string& path, const std::string& body) const;

  std::unique_ptr<ChildProcess> child_;
  std::string ca_file_;
  int electrum_port_ = 0;
  int electrum_wrongname_port_ = 0;
  int esplora_port_ = 0;
  int esplora_wrongname_port_ = 0;
  int electrum_cnonly_port_ = 0;
  int esplora_cnonly_port_ = 0;
  int control_port_ = 0;
};

}  // namespace talvo::test
