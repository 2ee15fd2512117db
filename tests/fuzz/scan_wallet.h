// The wallet both scan targets sync: Signet, plain P2WPKH scripts derived
// from a tag per keychain and index (no keys needed to scan), a fixed clock.
// After a scan succeeds its update is applied and read back as the wallet
// window would, so what a server makes the scan accept reaches the wallet.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bitcoin/hash.h"
#include "chain/wallet.h"
#include "network/scan_options.h"

namespace fuzz {

// make_seeds.py derives the same scripts.
inline bitcoin::Bytes scan_script(chain::Keychain keychain, std::uint32_t index) {
  const std::string tag =
      std::string(keychain == chain::Keychain::External ? "fuzz receive " : "fuzz change ") +
      std::to_string(index);
  const auto hash = bitcoin::hash160(bitcoin::as_bytes(tag));
  bitcoin::Bytes script = {0x00, 0x14};
  script.insert(script.end(), hash.begin(), hash.end());
  return script;
}

inline chain::Wallet scan_wallet() {
  return chain::Wallet(
      bitcoin::NetworkKind::Signet, [](std::uint32_t i) { return scan_script(chain::Keychain::External, i); },
      [](std::uint32_t i) { return scan_script(chain::Keychain::Internal, i); });
}

inline network::ScanOptions scan_options() {
  network::ScanOptions options;
  options.now = [] { return std::uint64_t{1'700'000'000}; };
  options.max_transactions = 500;
  return options;
}

// With TALVO_FUZZ_TRACE set, how the scan ended goes to standard error (to
// check a new seed reaches the end of a scan).
inline void trace(const std::string& line) {
  static const bool on = std::getenv("TALVO_FUZZ_TRACE") != nullptr;
  if (on) std::fprintf(stderr, "%s\n", line.c_str());
}

inline void apply_and_read(chain::Wallet& wallet, const talvo::Result<chain::Update>& update) {
  if (!update) {
    trace("scan failed: " + update.error().message);
    return;
  }
  if (auto applied = wallet.apply_update(*update); !applied) {
    trace("update refused: " + applied.error().message);
    return;
  }
  const auto& view = wallet.canonical();
  const auto balance = wallet.balance(view);
  trace("applied: " + std::to_string(wallet.transactions(view).size()) + " transactions, tip " +
        std::to_string(wallet.tip_height()) + ", balance " + std::to_string(balance.total()));
  (void)wallet.unspent_outputs();
}

}  // namespace fuzz
