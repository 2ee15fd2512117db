// The named transactions, chains and wallet the chain tests talk about, so
// that a case reads like its description.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "chain/checkpoint.h"
#include "chain/genesis.h"
#include "chain/wallet.h"
#include "chain_builders.h"

namespace chain::testing {

inline constexpr Keychain EXT = Keychain::External;
inline constexpr Keychain INT = Keychain::Internal;

// The transactions the cases talk about.
//   fund         outside coin -> ext/0 50 000
//   fund2        outside coin -> ext/1 20 000
//   spend        fund:0 -> someone 30 000 + change int/0 19 000
//   double       fund:0 -> someone 40 000 (conflicts with spend)
//   spend_child  spend:1 -> ext/2 18 000
//   coinbase     coinbase -> ext/3 50 BTC
inline std::map<std::string, bitcoin::Transaction> named_txs() {
  std::map<std::string, bitcoin::Transaction> t;
  t["fund"] = tx().spends(outside_coin("a")).pays(wallet_script(EXT, 0), 50'000);
  t["fund2"] = tx().spends(outside_coin("b")).pays(wallet_script(EXT, 1), 20'000);
  t["spend"] =
      tx().spends(t["fund"], 0).pays(foreign_script("shop"), 30'000).pays(wallet_script(INT, 0), 19'000);
  t["double"] = tx().spends(t["fund"], 0).pays(foreign_script("other shop"), 40'000);
  t["spend_child"] = tx().spends(t["spend"], 1).pays(wallet_script(EXT, 2), 18'000);
  t["coinbase"] = tx().coinbase().pays(wallet_script(EXT, 3), 5'000'000'000);
  // Two parents spending one coin, and a child of both.
  t["parent1"] = tx().spends(outside_coin("x")).pays(wallet_script(EXT, 4), 1'000);
  t["parent2"] = tx().spends(outside_coin("x")).pays(wallet_script(EXT, 5), 2'000);
  t["child_of_both"] =
      tx().spends(t["parent1"], 0).spends(t["parent2"], 0).pays(wallet_script(EXT, 6), 2'500);
  // A chain whose second link spends the first link's own coin again.
  t["link1"] = tx().spends(outside_coin("y")).pays(wallet_script(EXT, 7), 3'000);
  t["link2"] = tx().spends(t["link1"], 0).spends(outside_coin("y")).pays(wallet_script(EXT, 8), 2'900);
  t["link3"] = tx().spends(t["link2"], 0).pays(wallet_script(EXT, 9), 2'800);
  // One transaction spending one coin twice.
  t["twice"] = tx().spends(outside_coin("z")).spends(outside_coin("z")).pays(wallet_script(EXT, 10), 4'000);
  return t;
}

inline Wallet new_wallet() {
  return Wallet(bitcoin::NetworkKind::Signet, script_source(EXT), script_source(INT));
}

// Heights above the genesis block, each named.
using Blocks = std::vector<std::pair<std::uint32_t, std::string>>;

inline CheckPoint chain_of(const Blocks& blocks) {
  std::vector<BlockId> ids{genesis_block(bitcoin::NetworkKind::Signet)};
  for (const auto& [height, name] : blocks) ids.push_back(block(height, name));
  return *CheckPoint::from_blocks(ids);
}

}  // namespace chain::testing
