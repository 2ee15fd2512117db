// The background wallet job: create or open the vault, build the wallet,
// reveal its first addresses and synchronise it on the chosen route, on a
// thread of its own, then report exactly one WalletJobResult.
//
// At most one job runs at a time: start_wallet_job refuses while `busy` is set
// (or while a payment is being sent), and only the GUI thread reads and writes
// that flag. CANCEL raises the request's cancel flag (JobProgress): the job
// then ends within a second like a failed sync. The GUI thread polls its
// channel once per frame (poll_wallet_job).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/jobs/job_progress.h"
#include "app/jobs/open_wallet.h"
#include "app/jobs/wallet_services.h"
#include "app/wallet_app.h"
#include "bitcoin/network.h"
#include "platform/secret_buffer.h"
#include "wallet/sync_summary.h"

namespace app {

// Passwords shorter than this many characters (Unicode scalar values) never
// start a job.
inline constexpr std::size_t MIN_PASSWORD_CHARACTERS = 8;

// Fixed when the job starts; the job thread owns it.
struct WalletJobRequest {
  std::filesystem::path vault_path;
  platform::SecretBuffer password;
  bool use_tor = true;
  // Used only when a new vault is created; an opened vault keeps its own.
  bitcoin::NetworkKind network = bitcoin::NetworkKind::Bitcoin;
  // Where the job reports how far it has come; shared with the window.
  std::shared_ptr<JobProgress> progress = std::make_shared<JobProgress>();
};

// What poll_wallet_job reports when the job's sending end went away without a
// message (a fault inside the job), so the window does not stay busy for good.
inline constexpr const char* JOB_ENDED_WITHOUT_RESULT = "wallet job ended without a result";

// The error text of a job that failed with something other than a standard
// exception.
inline constexpr const char* JOB_FAULT = "unexpected fault in the wallet job";

// "ELECTRUM" or "ESPLORA" after `kind`, then " · TOR" or " · DIRECT".
std::string backend_label(network::BackendKind kind, bool via_tor);

// The job's two sending ends. `phrase` carries a created wallet's phrase as
// soon as its vault is written; `result` carries the one WalletJobResult.
struct WalletJobSenders {
  NewPhraseSender phrase;
  WalletJobSender result;
};

// The job itself: runs to its end on the calling thread and sends one result,
// preceded by the new phrase when it creates the vault. A fault after the
// vault is written still leaves the phrase delivered.
void run_wallet_job(WalletJobRequest request, WalletJobSenders senders, const WalletServices& services);

// Called by the start screen's main button and after a successful restore.
// Checks the password (length, and the confirmation when no vault exists),
// closes the open wallet, shows the route's progress text and starts the job
// on a detached thread. Does nothing while a job runs or a payment is sent.
void start_wallet_job(WalletApp& app);

}  // namespace app
