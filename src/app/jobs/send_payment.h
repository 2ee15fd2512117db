// Building, signing and broadcasting a payment away from the GUI thread: a
// new payment, or the replacement of a pending one at a higher fee rate
// (speed-up).
//
// The send dialog parses the amount and the fee rate on the GUI thread, then
// moves the open wallet's LoadedWallet into a SendRequest and starts a worker
// that builds, signs and broadcasts. The worker hands the wallet back inside
// its one SendOutcome, so the wallet always has exactly one owner; recording
// the payment and refreshing the figures happen on the GUI thread once the
// outcome arrives (poll_send_job).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/jobs/wallet_services.h"
#include "platform/one_shot_channel.h"
#include "wallet/loaded_wallet.h"
#include "wallet/payment.h"
#include "wallet/replacement.h"
#include "wallet/sync_summary.h"

namespace app {

struct SendRequest {
  wallet::LoadedWallet wallet;
  std::string recipient;  // exactly as typed
  std::uint64_t amount_sats = 0;
  std::uint64_t fee_rate_sat_per_vb = 0;
  // The backend and route that synchronised the wallet.
  network::BackendKind kind = network::BackendKind::Electrum;
  std::string endpoint;
  bool via_tor = false;
  std::optional<std::string> socks_address;
  // Coin selection's draws; empty means the system's generator. The send
  // dialog hands in its fee preview's, so the payment is the one it showed.
  wallet::RandomSource random{};
  // Set for a speed-up: the pending payment to replace at the fee rate
  // above; the recipient and amount are then the original's and unused.
  std::optional<bitcoin::Hash256> replaces{};
};

struct SendOutcome {
  // SentAnswerDiffers: the server did not refuse the payment but answered
  // with something other than its id; it may have been relayed.
  enum class Stage { Sent, SentAnswerDiffers, BuildFailed, BroadcastFailed };

  wallet::LoadedWallet wallet;  // always handed back
  Stage stage = Stage::Sent;
  std::optional<wallet::SignedPayment> payment{};  // when sent, either way
  std::string error{};                         // the failing step's message, or the server's differing answer
  std::optional<bitcoin::Hash256> replaced{};  // the request's `replaces`
};

using SendReceiver = platform::OneShotReceiver<SendOutcome>;

// The error text of a payment step that failed with something other than a
// standard exception.
inline constexpr const char* SEND_FAULT = "unexpected fault in the payment";

// Build and sign, then broadcast; the worker's whole job, run on the calling
// thread. Never throws: a step that throws fails like a refusal at that step,
// and the wallet is handed back either way. Nothing is recorded in the wallet
// here.
SendOutcome run_send(SendRequest request, const WalletServices& services);

// Starts run_send on a detached thread and returns the receiving end.
SendReceiver start_send(SendRequest request, const WalletServices& services);

}  // namespace app
