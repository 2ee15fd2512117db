// "Send everything": the largest amount one payment can carry when it spends
// every spendable coin and leaves no change. Paying exactly that amount makes
// coin selection take all those coins (no smaller set covers it) and leaves
// nothing over for a change output, so the balance goes to zero.
//
// Fees follow coin selection's rules: each coin pays for its own input at the
// requested rate, and a coin that costs more to spend than it holds is left
// out, as selection leaves it out.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "bitcoin/bytes.h"
#include "chain/wallet.h"
#include "platform/result.h"
#include "wallet/coin_selection.h"

namespace wallet {

// The largest standard output script (a witness program of 32 bytes:
// pay-to-taproot or pay-to-witness-script-hash). A payment to any address
// costs at most this much in fees for its output.
inline constexpr std::uint64_t LARGEST_STANDARD_SCRIPT_SIZE = 34;

// Sum of the candidates' values after their own input fees, minus the fee of
// the transaction's base weight; 0 when the coins do not cover the fees.
// Reads `candidates`, `target.sat_per_kwu` and `target.base_weight` only.
std::uint64_t max_payable_amount(const std::vector<CandidateCoin>& candidates, const SelectionTarget& target);

// The largest amount a payment from `wallet` at `fee_rate_sat_per_vb` can
// carry. When `recipient` (trimmed) is an address of the wallet's network the
// fee counts its output; otherwise the largest standard output, so the amount
// stays payable to whatever address is typed next. Fails on a fee rate of 0
// or above the supported range (the payment builder's texts), and when what
// is left after the fees would not be worth relaying.
talvo::Result<std::uint64_t> max_payable_amount(const chain::Wallet& wallet, std::string_view recipient,
                                                std::uint64_t fee_rate_sat_per_vb);

}  // namespace wallet
