// The wallet job: its start on the GUI thread and its run on the job thread.
#include "app/jobs/wallet_job.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "app/app_paths.h"
#include "app/jobs/background_work.h"
#include "app/ui/texts.h"
#include "platform/utf8.h"
#include "wallet/lifecycle.h"
#include "wallet/vault.h"

namespace app {
namespace {

// Creates the vault first when there is none, and then hands its phrase to
// the window at once: from here on the phrase must reach the user whatever
// happens to the rest of the job (a long Tor bootstrap the user gives up on,
// a fault). The error text of the first failing step, unchanged, when no
// wallet could be opened.
talvo::Result<wallet::LoadedWallet> create_or_open_vault(const WalletJobRequest& request,
                                                         NewPhraseSender& phrase_sender) {
  const std::string_view password = request.password.as_string_view();
  if (!path_exists(request.vault_path)) {
    auto phrase = wallet::generate_recovery_phrase();
    if (!phrase) return std::unexpected(phrase.error());
    auto created =
        wallet::create_vault(request.vault_path, phrase->as_string_view(), password, request.network);
    if (!created) return std::unexpected(created.error());
    phrase_sender.send(std::move(*phrase));
  }
  return wallet::open_vault(request.vault_path, password);
}

// Synchronises `open` on the request's route, filling tor, sync and
// backend_label, or the offline fields with the failure's text.
// Starts Tor while `progress` shows how far the bootstrap has come.
talvo::Result<tor::TorRuntime> start_tor_watched(JobProgress& progress, const WalletServices& services) {
  progress.tor_starting();
  struct Finish {
    JobProgress& progress;
    ~Finish() { progress.tor_finished(); }
  } finish{progress};
  return services.start_tor({
      .on_status = [&progress](const tor::BootstrapStatus& status) { progress.tor_status(status); },
      .cancelled = [&progress] { return progress.cancel_requested(); },
  });
}

void synchronise(OpenWallet& open, bool use_tor, JobProgress& progress, const WalletServices& services) {
  talvo::Result<wallet::SyncSummary> summary = [&]() -> talvo::Result<wallet::SyncSummary> {
    if (progress.cancel_requested()) return network::fail_cancelled();
    if (!use_tor) return services.sync_direct(open.wallet.chain, progress.cancel_flag());
    auto runtime = start_tor_watched(progress, services);
    if (!runtime) return std::unexpected(runtime.error());
    auto synced = services.sync_via_tor(open.wallet.chain, runtime->socks_addr(), progress.cancel_flag());
    // On failure the runtime goes out of scope here, which stops Tor: there
    // is no direct fallback and no Tor without a synchronised wallet.
    if (synced) open.tor.emplace(std::move(*runtime));
    return synced;
  }();

  if (summary) {
    open.backend_label = backend_label(summary->kind, use_tor);
    open.sync = std::move(*summary);
    return;
  }
  open.tor.reset();
  open.sync = wallet::SyncSummary{};
  open.backend_label = "OFFLINE";
  // Whatever a cancelled step failed with, the user asked for the stop.
  open.sync_error = progress.cancel_requested() ? std::string(network::CANCELLED) : summary.error().message;
}

WalletJobResult run_steps(const WalletJobRequest& request, NewPhraseSender& phrase_sender,
                          const WalletServices& services) {
  const bool creating = !path_exists(request.vault_path);
  auto loaded = create_or_open_vault(request, phrase_sender);
  if (!loaded) return std::unexpected(loaded.error());
  // Cancelled while an existing vault was being opened: back to the start
  // screen. A vault created just now stays open, so its phrase is shown.
  if (request.progress->cancel_requested() && !creating) return network::fail_cancelled();

  OpenWallet open{.wallet = std::move(*loaded)};
  const wallet::FirstAddresses addresses = wallet::reveal_first_addresses(open.wallet);
  open.receive_address = addresses.receive;
  open.change_address = addresses.change;
  synchronise(open, request.use_tor, *request.progress, services);
  return open;
}

}  // namespace

std::string backend_label(network::BackendKind kind, bool via_tor) {
  std::string label = kind == network::BackendKind::Electrum ? "ELECTRUM" : "ESPLORA";
  return label + texts::SEPARATOR_DOT + (via_tor ? "TOR" : "DIRECT");
}

void run_wallet_job(WalletJobRequest request, WalletJobSenders senders, const WalletServices& services) {
  // Out of memory and the like: still one message, so the window is freed. A
  // phrase already sent stays with the window.
  try {
    senders.result.send(run_steps(request, senders.phrase, services));
  } catch (const std::exception& error) {
    senders.result.send(talvo::fail(error.what()));
  } catch (...) {
    senders.result.send(talvo::fail(std::string(JOB_FAULT)));
  }
}

void start_wallet_job(WalletApp& app) {
  if (app.busy || app.send_job) return;
  if (platform::count_code_points(app.password.view()) < MIN_PASSWORD_CHARACTERS) {
    app.status = tr(app.language, texts::STATUS_PASSWORD_TOO_SHORT);
    return;
  }
  if (!vault_exists() && app.password.view() != app.password_confirm.view()) {
    app.status = tr(app.language, texts::STATUS_PASSWORDS_DIFFER);
    return;
  }
  app.busy = true;
  // Closing the wallet also stops its Tor process before the new job starts.
  app.open_wallet.reset();
  app.status = tr(app.language, app.use_tor ? texts::STATUS_STARTING_TOR : texts::STATUS_CONNECTING_DIRECT);

  WalletJobRequest request{
      .vault_path = vault_path(),
      .password = platform::SecretBuffer::copy_of(app.password.view()),
      .use_tor = app.use_tor,
      .network = app.network,
  };
  app.job_progress = request.progress;
  auto [phrase_sender, phrase_receiver] = platform::make_one_shot_channel<platform::SecretBuffer>();
  auto [sender, receiver] = platform::make_one_shot_channel<WalletJobResult>();
  app.phrase_receiver.reset();
  app.phrase_receiver.emplace(std::move(phrase_receiver));
  app.job_receiver.reset();
  app.job_receiver.emplace(std::move(receiver));
  run_in_background(
      [request = std::move(request),
       senders = WalletJobSenders{.phrase = std::move(phrase_sender), .result = std::move(sender)},
       services = app.services]() mutable {
        run_wallet_job(std::move(request), std::move(senders), services);
      });
}

}  // namespace app
