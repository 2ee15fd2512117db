// Building and signing a payment to one recipient from the wallet's coins:
// validation of the request, coin selection, change, ordering, BIP143
// signatures and the fee-rate guard. Nothing is broadcast here; after a
// broadcast, record_payment enters the transaction into the wallet.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "bitcoin/keys.h"
#include "bitcoin/transaction.h"
#include "chain/wallet.h"
#include "platform/result.h"
#include "wallet/loaded_wallet.h"
#include "wallet/random_source.h"

namespace wallet {

struct SignedPayment {
  bitcoin::Transaction transaction;
  std::uint64_t fee = 0;  // satoshis: inputs minus outputs
};

// The private key of a wallet script, derived on demand and wiped after use.
using KeyLookup =
    std::function<talvo::Result<bitcoin::PrivateKey>(chain::Keychain keychain, std::uint32_t index)>;

// Highest fee rate a payment may pay: 25 000 sat/vB.
inline constexpr std::uint64_t MAX_FEE_RATE_SAT_PER_KWU = 25'000 * 250;

// The refusals of a fee rate (sat/vB) that no payment can have: zero, or one
// whose sat/kwu value does not fit.
inline constexpr const char* FEE_RATE_ZERO = "fee rate must be at least 1 sat/vB";
inline constexpr const char* FEE_RATE_OUT_OF_RANGE = "fee rate is outside the supported range";

// What a payment will spend and pay, before any change address is taken or
// anything is signed: the one coin selection both the payment and its
// preview (the fee shown before signing) use.
struct PaymentPlan {
  bitcoin::Bytes recipient_script;
  std::uint64_t amount = 0;
  std::vector<chain::OwnedOutput> spent;  // in selection order
  std::uint64_t change = 0;               // 0: no change output
  std::uint64_t fee = 0;                  // satoshis: inputs minus outputs
  std::uint64_t weight = 0;               // planned, with signatures at their largest
};

struct PaymentOptions {
  // Coin selection's fallback and the order of inputs and outputs; empty
  // means the operating system's generator.
  RandomSource random;
};

// In order: amount > 0; fee rate > 0; recipient (trimmed) parses as an
// address of the wallet's network; fee rate × 250 fits 64 bits; coins are
// selected and the change goes to the next unused change address; the fee is
// known; every input is signed; the fee rate is at most 25 000 sat/vB. The
// first failure is returned; only the change address reveal touches the
// wallet before success.
talvo::Result<SignedPayment> build_signed_payment(chain::Wallet& wallet, const KeyLookup& keys,
                                                  std::string_view recipient, std::uint64_t amount_sats,
                                                  std::uint64_t fee_rate_sat_per_vb,
                                                  const PaymentOptions& options = {});

// The same on an open wallet, signing with its own keys.
talvo::Result<SignedPayment> build_signed_payment(LoadedWallet& wallet, std::string_view recipient,
                                                  std::uint64_t amount_sats,
                                                  std::uint64_t fee_rate_sat_per_vb,
                                                  const PaymentOptions& options = {});

// The checks and coin selection of build_signed_payment, in its order and
// with its messages, up to the fee; reads the wallet and changes nothing.
// With the same wallet, inputs and `random` draws, the payment built later
// spends the same coins and pays the same fee.
talvo::Result<PaymentPlan> plan_payment(const chain::Wallet& wallet, std::string_view recipient,
                                        std::uint64_t amount_sats, std::uint64_t fee_rate_sat_per_vb,
                                        const RandomSource& random);

// The guard against a fee far above anything sensible: the plan's fee over
// its planned weight (signatures at their largest, so never below the signed
// transaction's) must not pass MAX_FEE_RATE_SAT_PER_KWU. The preview and the
// builder judge this one weight, so they refuse exactly the same payments.
talvo::Result<void> check_fee_guard(const PaymentPlan& plan);
// The same guard for any planned transaction: `fee` over `planned_weight`.
talvo::Result<void> check_fee_guard(std::uint64_t fee, std::uint64_t planned_weight);

// Signs input i of `tx` for the wallet's coin spent[i] (BIP143, P2WPKH).
// Fails with "transaction could not be fully signed" when a key does not
// match its coin's script, or with the key lookup's error.
talvo::Result<void> sign_wallet_inputs(bitcoin::Transaction& tx,
                                       const std::vector<const chain::OwnedOutput*>& spent,
                                       const KeyLookup& keys);

// The fee of plan_payment's plan, shown before signing; fails exactly when
// the builder's fee guard would.
talvo::Result<std::uint64_t> preview_payment_fee(const chain::Wallet& wallet, std::string_view recipient,
                                                 std::uint64_t amount_sats, std::uint64_t fee_rate_sat_per_vb,
                                                 const RandomSource& random);

// A deterministic source for replaying a choice: SHA-256 of `seed` and a
// counter, 8 bytes a draw. Drawn from a secret seed it is as unpredictable as
// the system's generator.
RandomSource seeded_random_source(const std::array<std::uint8_t, 32>& seed);

// Keys of the wallet's two keychains; valid while `keys` lives.
KeyLookup key_lookup(const WalletKeys& keys);

// Records a broadcast payment as unconfirmed, last seen at `now_unix`.
bitcoin::Hash256 record_payment(chain::Wallet& wallet, const bitcoin::Transaction& tx,
                                std::uint64_t now_unix);
inline bitcoin::Hash256 record_payment(LoadedWallet& wallet, const bitcoin::Transaction& tx,
                                       std::uint64_t now_unix) {
  return record_payment(wallet.chain, tx, now_unix);
}

// Smallest value of an output to this script that the network relays.
std::uint64_t dust_threshold(const bitcoin::Bytes& script_pubkey);

// Weight of a payment to `recipient_script` without its inputs: version, lock
// time, counts, the payment output, and the segwit marker and flag.
std::uint64_t payment_base_weight(const bitcoin::Bytes& recipient_script);

// The coins a payment may spend: unspent outputs of the canonical view to
// the wallet's scripts, coinbase outputs only once mature. They point into
// the wallet's own list, valid until the wallet changes.
std::vector<const chain::OwnedOutput*> spendable_coins(const chain::Wallet& wallet);

}  // namespace wallet
