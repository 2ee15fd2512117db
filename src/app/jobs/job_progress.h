// What a running wallet job and the window tell each other while it works:
// how far the Tor start has come, and whether the user asked to cancel. The
// job thread writes the progress and the GUI thread reads it once per frame,
// each under the record's mutex; the cancel request is an atomic flag the
// network code polls. Both threads hold the record through a shared pointer,
// so a job that outlives its window writes into a record nobody reads.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "network/client_settings.h"
#include "tor/bootstrap.h"

namespace app {

class JobProgress {
 public:
  // The job begins starting Tor: the window shows 0% until the first reading.
  void tor_starting();
  // A new reading of Tor's bootstrap (from the bootstrap monitor).
  void tor_status(const tor::BootstrapStatus& status);
  // The Tor start has ended, whichever way.
  void tor_finished();

  // The latest reading while Tor is being started, nothing otherwise.
  std::optional<tor::BootstrapStatus> tor_bootstrap() const;

  // CANCEL: from now on the job's steps end as soon as they look.
  void request_cancel() { cancel_->store(true); }
  bool cancel_requested() const { return cancel_->load(); }
  // The same request as the network code reads it.
  network::CancelFlag cancel_flag() const { return cancel_; }

 private:
  std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
  mutable std::mutex mutex_;
  std::optional<tor::BootstrapStatus> tor_;
};

}  // namespace app
