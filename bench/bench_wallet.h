// A watch-only Signet wallet for the sync benchmarks: made-up P2WPKH scripts,
// no keys, distinct per benchmark through `tag`.
#pragma once

#include <string>

#include "bitcoin/hash.h"
#include "chain/wallet.h"

namespace bench {

inline bitcoin::Bytes script_for(const std::string& tag, chain::Keychain keychain, std::uint32_t index) {
  const std::string seed =
      tag + (keychain == chain::Keychain::External ? " receive " : " change ") + std::to_string(index);
  const auto hash = bitcoin::hash160(bitcoin::as_bytes(seed));
  bitcoin::Bytes script = {0x00, 0x14};
  script.insert(script.end(), hash.begin(), hash.end());
  return script;
}

inline chain::Wallet bench_wallet(const std::string& tag) {
  return chain::Wallet(
      bitcoin::NetworkKind::Signet,
      [tag](std::uint32_t i) { return script_for(tag, chain::Keychain::External, i); },
      [tag](std::uint32_t i) { return script_for(tag, chain::Keychain::Internal, i); });
}

}  // namespace bench
