// Builders for chain-layer tests: named blocks, stand-in keychain scripts and
// transactions described by what they spend and pay, so a case reads like
// its description.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bitcoin/hash.h"
#include "bitcoin/transaction.h"
#include "chain/types.h"
#include "chain/update.h"

namespace chain::testing {

// A block whose hash is derived from its name: block(5, "B") and block(5,
// "B'") are two competing blocks at height 5.
inline BlockId block(std::uint32_t height, const std::string& name) {
  return {height, bitcoin::sha256(bitcoin::as_bytes(name + "@" + std::to_string(height)))};
}

// A P2WPKH-shaped script unique to (keychain, index); stands in for derived keys.
inline bitcoin::Bytes wallet_script(Keychain k, std::uint32_t index) {
  bitcoin::Bytes s{0x00, 0x14};
  const auto h = bitcoin::hash160(
      bitcoin::as_bytes(std::string(k == Keychain::External ? "ext/" : "int/") + std::to_string(index)));
  s.insert(s.end(), h.begin(), h.end());
  return s;
}

inline ScriptSource script_source(Keychain k) {
  return [k](std::uint32_t i) { return wallet_script(k, i); };
}

inline bitcoin::Bytes foreign_script(const std::string& name) {
  bitcoin::Bytes s{0x00, 0x14};
  const auto h = bitcoin::hash160(bitcoin::as_bytes("foreign/" + name));
  s.insert(s.end(), h.begin(), h.end());
  return s;
}

// An outpoint of a transaction outside the wallet's graph.
inline bitcoin::OutPoint outside_coin(const std::string& name, std::uint32_t vout = 0) {
  return {bitcoin::sha256(bitcoin::as_bytes("outside/" + name)), vout};
}

class TxBuilder {
 public:
  TxBuilder& spends(const bitcoin::OutPoint& prevout) {
    tx_.inputs.push_back({prevout, {}, bitcoin::SEQUENCE_RBF_ENABLED, {}});
    return *this;
  }
  TxBuilder& spends(const bitcoin::Transaction& parent, std::uint32_t vout) {
    return spends(bitcoin::OutPoint{bitcoin::compute_txid(parent), vout});
  }
  TxBuilder& pays(const bitcoin::Bytes& script, std::uint64_t value) {
    tx_.outputs.push_back({value, script});
    return *this;
  }
  TxBuilder& coinbase() {
    tx_.inputs.push_back({{bitcoin::Hash256{}, 0xFFFFFFFF}, {0x51, 0x51}, 0xFFFFFFFF, {}});
    return *this;
  }
  // Tells otherwise identical transactions apart.
  TxBuilder& tag(std::uint32_t n) {
    tx_.lock_time = n;
    return *this;
  }
  bitcoin::Transaction build() const { return tx_; }
  operator bitcoin::Transaction() const { return tx_; }

 private:
  bitcoin::Transaction tx_;
};

inline TxBuilder tx() { return {}; }
inline bitcoin::Hash256 id(const bitcoin::Transaction& t) { return bitcoin::compute_txid(t); }

}  // namespace chain::testing
