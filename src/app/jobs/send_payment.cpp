// The payment worker: build and sign, broadcast, hand the wallet back.
#include "app/jobs/send_payment.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "app/jobs/background_work.h"

namespace app {
namespace {

// The steps of a payment. Each failure is recorded in `outcome` with the
// stage it belongs to; the wallet stays in `outcome` throughout.
void build_and_broadcast(SendOutcome& outcome, const SendRequest& request, const WalletServices& services) {
  outcome.stage = SendOutcome::Stage::BuildFailed;
  auto payment = request.replaces
                     ? wallet::build_replacement(outcome.wallet, *request.replaces,
                                                 request.fee_rate_sat_per_vb, {.random = request.random})
                     : wallet::build_signed_payment(outcome.wallet, request.recipient, request.amount_sats,
                                                    request.fee_rate_sat_per_vb, {.random = request.random});
  if (!payment) {
    outcome.error = payment.error().message;
    return;
  }
  outcome.stage = SendOutcome::Stage::BroadcastFailed;
  auto broadcast = services.broadcast(payment->transaction, request.kind, request.endpoint, request.via_tor,
                                      request.socks_address);
  if (!broadcast && broadcast.error().kind != talvo::ErrorKind::unknown_outcome) {
    outcome.error = broadcast.error().message;
    return;
  }
  // A server that answered with something other than the id may still have
  // relayed the payment: it is kept as sent, so its coins are not spent again.
  outcome.stage = broadcast ? SendOutcome::Stage::Sent : SendOutcome::Stage::SentAnswerDiffers;
  if (!broadcast) outcome.error = broadcast.error().message;
  outcome.payment = std::move(*payment);
}

}  // namespace

SendOutcome run_send(SendRequest request, const WalletServices& services) {
  SendOutcome outcome{.wallet = std::move(request.wallet), .replaced = request.replaces};
  // A fault in either step (out of memory, a throwing library) ends the
  // payment like a refusal at that step: the worker still hands the wallet
  // back, and the program goes on.
  try {
    build_and_broadcast(outcome, request, services);
  } catch (const std::exception& error) {
    outcome.payment.reset();
    outcome.error = error.what();
  } catch (...) {
    outcome.payment.reset();
    outcome.error = SEND_FAULT;
  }
  return outcome;
}

SendReceiver start_send(SendRequest request, const WalletServices& services) {
  auto [sender, receiver] = platform::make_one_shot_channel<SendOutcome>();
  auto work = [](SendRequest request, platform::OneShotSender<SendOutcome> sender, WalletServices services) {
    sender.send(run_send(std::move(request), services));
  };
  run_in_background([work, request = std::move(request), sender = std::move(sender), services]() mutable {
    work(std::move(request), std::move(sender), services);
  });
  return std::move(receiver);
}

}  // namespace app
