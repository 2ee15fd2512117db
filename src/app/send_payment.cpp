// The payment worker: build and sign, broadcast, hand the wallet back.
#include "app/send_payment.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace app {

// Carries out one payment away from the calling thread. start_send moves the request into a
// detached thread, where run_send signs and then broadcasts, and the outcome returns through a
// one-shot channel. The wallet moves into the outcome before anything can fail, so a failed build
// or broadcast still hands it back.
SendOutcome run_send(SendRequest request, const WalletServices& services) {
  SendOutcome outcome{.wallet = std::move(request.wallet)};
  auto payment = wallet::build_signed_payment(outcome.wallet, request.recipient, request.amount_sats,
                                              request.fee_rate_sat_per_vb);
  if (!payment) {
    outcome.stage = SendOutcome::Stage::BuildFailed;
    outcome.error = payment.error().message;
    return outcome;
  }
  auto broadcast = services.broadcast(payment->transaction, request.kind, request.endpoint, request.via_tor,
                                      request.socks_address);
  if (!broadcast) {
    outcome.stage = SendOutcome::Stage::BroadcastFailed;
    outcome.error = broadcast.error().message;
    return outcome;
  }
  outcome.stage = SendOutcome::Stage::Sent;
  outcome.payment = std::move(*payment);
  return outcome;
}

SendReceiver start_send(SendRequest request, const WalletServices& services) {
  auto [sender, receiver] = platform::make_one_shot_channel<SendOutcome>();
  auto work = [](SendRequest request, platform::OneShotSender<SendOutcome> sender, WalletServices services) {
    sender.send(run_send(std::move(request), services));
  };
  try {
    // Services go in by value because the detached thread may outlive the caller's reference.
    std::thread(work, std::move(request), std::move(sender), services).detach();
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
  // A structured binding is not moved implicitly on return, so the move is written out.
  return std::move(receiver);
}

}  // namespace app
