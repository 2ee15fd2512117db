// Long-used Signet wallets for the sync benchmarks, built on chainsim: a fixed
// BIP84 phrase, payments in from the miner to receive addresses a few indexes
// apart, and payments out that spend the wallet's own coins (signed here) to a
// foreign address with change to the next change addresses. Every gap stays
// below the stop gap, and the same layout gives the same chain.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "bitcoin/address.h"
#include "bitcoin/bip39.h"
#include "bitcoin/hash.h"
#include "bitcoin/script.h"
#include "bitcoin/sighash.h"
#include "chainsim_process.h"
#include "wallet/lifecycle.h"
#include "wallet/payment.h"

namespace bench {

inline constexpr const char* USED_WALLET_PHRASE =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";

inline wallet::LoadedWallet used_wallet() {
  auto phrase = bitcoin::parse_mnemonic(USED_WALLET_PHRASE);
  auto built = wallet::build_wallet(*phrase, bitcoin::NetworkKind::Signet);
  return std::move(*built);
}

struct Layout {
  const char* name;
  int transactions;
  int outgoing_percent;  // share of payments out
  int receive_step;      // receive indexes advance by 1..receive_step
  int change_step;       // change indexes advance by 1..change_step
};

// What was built: the used indexes of each keychain, rising.
struct BuiltWallet {
  std::int64_t last_receive = -1;
  std::int64_t last_change = -1;
  std::vector<std::uint32_t> receive_used;
  std::vector<std::uint32_t> change_used;
  int incoming = 0;
  int outgoing = 0;
};

namespace detail {

// A fixed sequence of numbers (xorshift), so a layout is always the same chain.
struct Sequence {
  std::uint64_t state;
  std::uint32_t next(std::uint32_t bound) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::uint32_t>(state % bound);
  }
};

struct Coin {
  bitcoin::OutPoint point;
  std::uint64_t value;
  chain::Keychain keychain;
  std::uint32_t index;
};

inline bitcoin::Hash256 txid_of(const nlohmann::json& hex) {
  return *bitcoin::txid_from_hex(hex.get<std::string>());
}

}  // namespace detail

// Resets chainsim and builds `layout` on it for used_wallet()'s keys.
inline BuiltWallet build_used_wallet(const talvo::test::ChainsimProcess& sim, const Layout& layout) {
  sim.post("/faults/clear");
  sim.post("/reset", {{"network", "signet"}, {"blocks", 110}});
  const wallet::LoadedWallet keys = used_wallet();
  const auto script = [&](chain::Keychain k, std::uint32_t i) {
    return keys.chain.full_scan_request().scripts(k)(i);
  };
  detail::Sequence sequence{0x9e3779b97f4a7c15ull ^ static_cast<std::uint64_t>(layout.transactions)};
  BuiltWallet built;
  std::deque<detail::Coin> confirmed;
  std::deque<detail::Coin> pending;
  for (int n = 0; n < layout.transactions; ++n) {
    const bool out = !confirmed.empty() && static_cast<int>(sequence.next(100)) < layout.outgoing_percent;
    if (!out) {
      built.last_receive += 1 + sequence.next(static_cast<std::uint32_t>(layout.receive_step));
      const auto index = static_cast<std::uint32_t>(built.last_receive);
      built.receive_used.push_back(index);
      const std::uint64_t amount = 100'000 + static_cast<std::uint64_t>(n);
      const auto funded =
          sim.post("/fund", {{"script_hex", bitcoin::to_hex(script(chain::Keychain::External, index))},
                             {"amount", amount},
                             {"confirmed", false}});
      pending.push_back({{detail::txid_of(funded["txid"]), 0}, amount, chain::Keychain::External, index});
      ++built.incoming;
    } else {
      const detail::Coin coin = confirmed.front();
      confirmed.pop_front();
      built.last_change += 1 + sequence.next(static_cast<std::uint32_t>(layout.change_step));
      const auto change_index = static_cast<std::uint32_t>(built.last_change);
      built.change_used.push_back(change_index);
      const std::string foreign = "bench foreign " + std::to_string(n);
      const std::uint64_t paid = coin.value / 3;
      const std::uint64_t fee = 1'000;
      bitcoin::Transaction tx;
      tx.version = 2;
      tx.inputs.push_back({coin.point, {}, 0xfffffffd, {}});
      tx.outputs.push_back({paid, bitcoin::p2wpkh_script(bitcoin::hash160(bitcoin::as_bytes(foreign)))});
      tx.outputs.push_back({coin.value - paid - fee, script(chain::Keychain::Internal, change_index)});
      const auto key = wallet::key_lookup(keys.keys)(coin.keychain, coin.index);
      tx.inputs[0].witness = bitcoin::sign_p2wpkh_input(tx, bitcoin::bip143_hashes(tx), 0, *key, coin.value);
      const auto sent =
          sim.post("/broadcast", {{"hex", bitcoin::to_hex(bitcoin::serialize_transaction(tx))}});
      if (!sent.contains("txid")) throw std::runtime_error("chainsim refused a payment: " + sent.dump());
      pending.push_back(
          {{bitcoin::compute_txid(tx), 1}, coin.value - paid - fee, chain::Keychain::Internal, change_index});
      ++built.outgoing;
    }
    // A few payments to a block, as a wallet used over months has them.
    if (pending.size() >= 4 || n + 1 == layout.transactions) {
      sim.mine(1);
      confirmed.insert(confirmed.end(), pending.begin(), pending.end());
      pending.clear();
    }
  }
  return built;
}

}  // namespace bench
