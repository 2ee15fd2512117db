// Coin selection as a pure function over plain values: which of the
// candidate coins pay for an amount plus the fee at a given rate, and whether
// the leftover becomes a change output or goes to the miners.
//
// Branch and bound first: a set whose value lands between the target and the
// target plus the cost of making change, so no change output is needed, with
// the lowest waste (Bitcoin Core's metric). When no such set exists, a single
// random draw: coins in random order until the target is covered, leftover to
// change unless the change would be dust.
//
// Weights are in weight units; fee rates in satoshis per 1000 weight units
// (250 × sat/vB); each part's weight is rounded up to whole virtual bytes and
// its fee rounded up, so the total is never below rate × virtual size. Fees
// saturate instead of overflowing.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/result.h"
#include "wallet/random_source.h"

namespace wallet {

// What one P2WPKH input and output weigh: outpoint, empty script_sig and
// sequence (41 bytes × 4) plus a witness of a 72-byte signature and a 33-byte
// key (108); an output of 8 + 1 + 22 bytes.
inline constexpr std::uint64_t P2WPKH_INPUT_WEIGHT = 41 * 4 + 108;
inline constexpr std::uint64_t P2WPKH_OUTPUT_WEIGHT = 31 * 4;
// Smallest P2WPKH output the network relays.
inline constexpr std::uint64_t P2WPKH_DUST_LIMIT = 294;

std::uint64_t fee_for_weight(std::uint64_t weight, std::uint64_t sat_per_kwu);

struct CandidateCoin {
  std::uint64_t value = 0;
  std::uint64_t input_weight = P2WPKH_INPUT_WEIGHT;
};

struct SelectionTarget {
  std::uint64_t amount = 0;       // paid to the recipient
  std::uint64_t sat_per_kwu = 0;  // the fee rate asked for
  // The transaction without inputs: version, counts, lock time, segwit
  // marker and flag, and the payment output.
  std::uint64_t base_weight = 0;
  std::uint64_t change_output_weight = P2WPKH_OUTPUT_WEIGHT;
  std::uint64_t change_spend_weight = P2WPKH_INPUT_WEIGHT;
  std::uint64_t dust_limit = P2WPKH_DUST_LIMIT;
  // The rate the change is expected to be spent at later (10 sat/vB).
  std::uint64_t long_term_sat_per_kwu = 2'500;
  // Branch and bound gives up after this many steps.
  std::uint32_t max_tries = 100'000;
};

enum class SelectionAlgorithm { BranchAndBound, RandomDraw };

struct CoinSelection {
  std::vector<std::size_t> selected;  // indexes into the candidates, ascending
  std::uint64_t selected_value = 0;
  std::uint64_t fee = 0;
  std::uint64_t change = 0;  // 0: no change output
  SelectionAlgorithm algorithm = SelectionAlgorithm::BranchAndBound;
};

// How every refusal for want of coins begins (coin selection, and the most a
// wallet can pay).
inline constexpr const char* INSUFFICIENT_FUNDS = "Insufficient funds: ";

// Fails with INSUFFICIENT_FUNDS + available + " sat available of " +
// needed + " sat needed", where needed is the amount plus the fee of spending
// every usable coin.
talvo::Result<CoinSelection> select_coins(const std::vector<CandidateCoin>& candidates,
                                          const SelectionTarget& target, const RandomSource& random);

// The two algorithms on their own, for tests and the benchmark: nullopt when
// the algorithm finds nothing.
std::optional<CoinSelection> select_branch_and_bound(const std::vector<CandidateCoin>& candidates,
                                                     const SelectionTarget& target);
std::optional<CoinSelection> select_random_draw(const std::vector<CandidateCoin>& candidates,
                                                const SelectionTarget& target, const RandomSource& random);

}  // namespace wallet
