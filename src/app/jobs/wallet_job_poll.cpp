#include "app/jobs/wallet_job_poll.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "app/jobs/wallet_job.h"
#include "app/ui/secret_field.h"

namespace app {
namespace {

// Takes a created wallet's phrase if it has arrived: the backup window shows
// it from this frame on, while the job goes on.
void take_new_phrase(WalletApp& app) {
  auto taken = platform::poll_one_shot(app.phrase_receiver);
  auto* phrase = std::get_if<platform::SecretBuffer>(&taken);
  if (phrase == nullptr) return;  // not yet, or an existing vault was opened
  app.backup_phrase = std::move(*phrase);
  app.backup_open = true;
  app.backup_confirmed = false;
}

}  // namespace

void poll_wallet_job(WalletApp& app) {
  take_new_phrase(app);
  auto taken = platform::poll_one_shot(app.job_receiver);
  if (std::holds_alternative<platform::ChannelPending>(taken)) return;
  // The job sends its phrase before its result, but both may have arrived
  // after the first look: look again so the phrase is never left behind.
  take_new_phrase(app);
  app.phrase_receiver.reset();
  // A job whose sending end went away without a message ends as an error
  // rather than leaving the window busy for good.
  if (std::holds_alternative<platform::ChannelClosed>(taken))
    taken = WalletJobResult{talvo::fail(std::string(JOB_ENDED_WITHOUT_RESULT))};
  auto* message = std::get_if<WalletJobResult>(&taken);

  app.busy = false;
  app.password.clear();
  app.password_confirm.clear();
  release_secret_edit_state();
  if (!*message) {
    set_status_with_detail(app, texts::STATUS_ERROR, texts::SEPARATOR_COLON, message->error().message);
    app.open_wallet.reset();
  } else {
    OpenWallet& opened = **message;
    app.network = opened.wallet.network;
    // The phrase the window already shows belongs to this wallet; the tick
    // the user may have set for it meanwhile stays.
    const bool phrase_already_shown = app.backup_phrase && !opened.new_phrase;
    if (phrase_already_shown) opened.new_phrase = std::exchange(app.backup_phrase, std::nullopt);
    app.backup_open = opened.new_phrase.has_value();
    if (!phrase_already_shown) app.backup_confirmed = false;
    if (opened.sync_error) {
      set_status_with_detail(app, texts::STATUS_OPENED_OFFLINE, texts::SEPARATOR_COLON, *opened.sync_error);
    } else {
      set_status_with_detail(app, texts::STATUS_SYNC_COMPLETE, texts::SEPARATOR_DOT, opened.backend_label);
    }
    app.open_wallet.reset();
    app.open_wallet.emplace(std::move(opened));
  }
}

}  // namespace app
