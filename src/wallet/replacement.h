// Speeding up a pending payment by replace-by-fee (BIP125): a new
// transaction that spends the same coins and pays the same outputs, only the
// change lowered, at a higher fee rate. When the change cannot pay the higher
// fee, further confirmed coins are added; when what is left for change would
// be dust, the change output is dropped and the rest goes to the fee, as a
// node would not relay it anyway.
//
// The fee meets every rule a node applies to a replacement: at least the new
// rate over the replacement's size, above the original's rate, and at least
// the original's fee plus the incremental relay fee (1 sat/vB) for the
// replacement's own size. Sizes are planned with signatures at their
// largest, so the signed transaction never pays less than planned.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "bitcoin/transaction.h"
#include "chain/balance.h"
#include "chain/wallet.h"
#include "platform/result.h"
#include "wallet/loaded_wallet.h"
#include "wallet/payment.h"

namespace wallet {

// What a node asks of a replacement on top of the fees it evicts: 1 sat/vB,
// in satoshis per 1000 weight units.
inline constexpr std::uint64_t INCREMENTAL_RELAY_SAT_PER_KWU = 250;

// A pending payment of the wallet that can be replaced, as the speed-up
// dialog shows it.
struct ReplaceablePayment {
  bitcoin::Hash256 txid{};
  std::uint64_t fee = 0;    // satoshis
  std::uint64_t vsize = 0;  // of the transaction as broadcast
  // The lowest whole fee rate (sat/vB) above the payment's own.
  std::uint64_t min_fee_rate = 0;
};

// Why a payment cannot be sped up at all; checked in this order.
inline constexpr const char* REPLACE_NOT_FOUND = "the payment is not in this wallet";
inline constexpr const char* REPLACE_CONFIRMED = "the payment is already confirmed";
inline constexpr const char* REPLACE_NOT_SIGNALLED = "the payment does not signal replace-by-fee";
inline constexpr const char* REPLACE_FOREIGN_INPUT = "the payment spends coins this wallet cannot sign for";
inline constexpr const char* REPLACE_NOTHING_PAID = "the payment pays no one outside this wallet";
inline constexpr const char* REPLACE_OUTPUTS_SPENT = "a later transaction spends this payment's outputs";

// The payment `txid` if it can be replaced: a canonical, unconfirmed
// transaction of the wallet that signals replaceability on an input, spends
// only the wallet's own coins (all known), pays someone outside the wallet,
// and whose outputs no other canonical transaction spends (replacing it
// would evict that one too).
talvo::Result<ReplaceablePayment> replaceable_payment(const chain::Wallet& wallet,
                                                      const bitcoin::Hash256& txid);

// The replacement as planned, before any change address is taken or anything
// is signed.
struct ReplacementPlan {
  ReplaceablePayment original;
  // Inputs: the original's in its order (sequence 0xFFFFFFFD), then the added
  // coins; outputs: the original's in its order, the change lowered or
  // dropped, or a new change output at `change_output` (`change_is_new`),
  // whose script is a placeholder until the builder takes the next unused
  // change address.
  bitcoin::Transaction tx;
  std::vector<chain::OwnedOutput> spent;  // input i spends spent[i]
  std::size_t added_inputs = 0;
  std::optional<std::size_t> change_output;  // index of the change output, if any
  bool change_is_new = false;
  std::uint64_t fee = 0;     // satoshis: inputs minus outputs
  std::uint64_t weight = 0;  // planned, signatures at their largest
};

// In order: the payment is replaceable (above); fee rate > 0 and × 250 fits
// 64 bits (the payment builder's texts); the rate is at least the payment's
// min_fee_rate ("the new fee rate must be at least N sat/vB"); the fee is
// paid from the change, else with further confirmed coins, largest first
// (INSUFFICIENT_FUNDS when all of them do not reach); the fee guard of
// payments. Reads the wallet and changes nothing; `random` places a new
// change output among the others.
talvo::Result<ReplacementPlan> plan_replacement(const chain::Wallet& wallet, const bitcoin::Hash256& txid,
                                                std::uint64_t fee_rate_sat_per_vb,
                                                const RandomSource& random);

// plan_replacement, then the change address for a new change output, then
// every input signed. Only that address reveal touches the wallet.
talvo::Result<SignedPayment> build_replacement(chain::Wallet& wallet, const KeyLookup& keys,
                                               const bitcoin::Hash256& txid,
                                               std::uint64_t fee_rate_sat_per_vb,
                                               const PaymentOptions& options = {});
talvo::Result<SignedPayment> build_replacement(LoadedWallet& wallet, const bitcoin::Hash256& txid,
                                               std::uint64_t fee_rate_sat_per_vb,
                                               const PaymentOptions& options = {});

// Records a broadcast replacement of `original` as unconfirmed, seen later
// than the original (at `now_unix`, or a second after the original's last
// sighting), so the wallet's view takes it in the original's place.
bitcoin::Hash256 record_replacement(chain::Wallet& wallet, const bitcoin::Transaction& replacement,
                                    const bitcoin::Hash256& original, std::uint64_t now_unix);

}  // namespace wallet
