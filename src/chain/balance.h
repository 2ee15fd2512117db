// The wallet's coins and balance, read from the canonical view: outputs that
// pay to one of the wallet's scripts and that no canonical transaction
// spends, split by how far they can be trusted.
#pragma once

#include <cstdint>
#include <vector>

#include "chain/canonical_view.h"
#include "chain/keychain_index.h"
#include "platform/result.h"

namespace chain {

// The most that can exist: 21 million bitcoin, in satoshis.
inline constexpr std::uint64_t MAX_MONEY = 2'100'000'000'000'000;

// A coinbase output can be spent once its block has this many confirmations.
inline constexpr std::uint32_t COINBASE_MATURITY = 100;

struct Balance {
  std::uint64_t confirmed = 0;
  std::uint64_t trusted_pending = 0;    // unconfirmed, to our change keychain
  std::uint64_t untrusted_pending = 0;  // unconfirmed, received from others
  std::uint64_t immature = 0;           // coinbase below maturity
  std::uint64_t total() const { return confirmed + trusted_pending + untrusted_pending + immature; }
  friend bool operator==(const Balance&, const Balance&) = default;
};

struct OwnedOutput {
  bitcoin::OutPoint outpoint;
  bitcoin::TxOut txout;
  IndexedScript owner;
  ChainPosition position;
  bool is_coinbase = false;
};

// Unspent canonical outputs to the wallet's scripts, in view order.
std::vector<OwnedOutput> owned_unspent_outputs(const CanonicalView& view, const KeychainIndex& index);

// Confirmations of a block at `height` with the chain tip at `tip_height`.
std::uint32_t confirmations(std::uint32_t height, std::uint32_t tip_height);
bool is_mature(const OwnedOutput& output, std::uint32_t tip_height);

Balance compute_balance(const std::vector<OwnedOutput>& unspent, std::uint32_t tip_height);
// The same straight from the view, without copying the outputs.
Balance compute_balance(const CanonicalView& view, const KeychainIndex& index, std::uint32_t tip_height);
// The same, or an error when any of its sums would pass MAX_MONEY: no real
// wallet holds more than there is, and the sums then cannot wrap.
talvo::Result<Balance> checked_balance(const CanonicalView& view, const KeychainIndex& index,
                                       std::uint32_t tip_height);

}  // namespace chain
