/*
 * Works out how much a single payment can carry with no change output. The wallet overload checks
 * the rate, settles on an output script, turns the spendable coins into candidates and hands them
 * to the other overload, which does the arithmetic on plain numbers. The wallet overload then
 * refuses a result below that script's dust threshold.
 */
#include "wallet/send_max.h"

#include <string>

#include "bitcoin/address.h"
#include "platform/white_space.h"
#include "wallet/coin_selection.h"
#include "wallet/payment.h"

namespace wallet {

std::uint64_t max_payable_amount(const std::vector<CandidateCoin>& candidates,
                                 const SelectionTarget& target) {
  std::uint64_t effective_total = 0;
  for (const CandidateCoin& coin : candidates) {
    const std::uint64_t fee = fee_for_weight(coin.input_weight, target.sat_per_kwu);
    // A coin whose fee equals its value would add nothing, so it is skipped too. The test also
    // keeps the unsigned subtraction below from wrapping.
    if (fee >= coin.value) continue;
    // Every value is below the coin supply, so the sum cannot wrap.
    effective_total += coin.value - fee;
  }
  const std::uint64_t base_fee = fee_for_weight(target.base_weight, target.sat_per_kwu);
  return effective_total > base_fee ? effective_total - base_fee : 0;
}

talvo::Result<std::uint64_t> max_payable_amount(const chain::Wallet& wallet, std::string_view recipient,
                                                std::uint64_t fee_rate) {
  if (fee_rate == 0) return talvo::fail(FEE_RATE_ZERO);
  // Keeps the multiplication by 250 from wrapping. The factor holds because a vbyte is four weight
  // units: 1 sat/vB is 250 sat per 1000 weight units.
  if (fee_rate > UINT64_MAX / 250) return talvo::fail(FEE_RATE_OUT_OF_RANGE);
  const std::uint64_t sat_per_kwu = fee_rate * 250;

  bitcoin::Bytes script;
  if (auto parsed = bitcoin::parse_address(platform::trim_white_space(recipient), wallet.network())) {
    script = std::move(*parsed);
  } else {
    // A stand-in of the largest standard size: version 1, push of 32 bytes.
    script.assign(LARGEST_STANDARD_SCRIPT_SIZE, 0);
    script[0] = 0x51;
    script[1] = 0x20;
  }

  std::vector<CandidateCoin> candidates;
  // Counts each spendable coin in full, also one that its own fee rules out, so the error text can
  // name more than was usable.
  std::uint64_t available = 0;
  for (const chain::OwnedOutput* coin : spendable_coins(wallet)) {
    candidates.push_back({coin->txout.value, P2WPKH_INPUT_WEIGHT});
    available += coin->txout.value;
  }
  const std::uint64_t amount = max_payable_amount(
      candidates, {.sat_per_kwu = sat_per_kwu, .base_weight = payment_base_weight(script)});
  const std::uint64_t dust = dust_threshold(script);
  if (amount < dust) {
    return talvo::fail(INSUFFICIENT_FUNDS + std::to_string(available) + " sat available, " +
                       std::to_string(amount) + " sat left after the fee, below the dust limit of " +
                       std::to_string(dust) + " sat");
  }
  return amount;
}

}  // namespace wallet
