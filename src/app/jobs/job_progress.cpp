#include "app/jobs/job_progress.h"

namespace app {

void JobProgress::tor_starting() {
  std::lock_guard lock(mutex_);
  tor_.emplace();
}

void JobProgress::tor_status(const tor::BootstrapStatus& status) {
  std::lock_guard lock(mutex_);
  // A reading that arrives after the start ended changes nothing.
  if (tor_) *tor_ = status;
}

void JobProgress::tor_finished() {
  std::lock_guard lock(mutex_);
  tor_.reset();
}

std::optional<tor::BootstrapStatus> JobProgress::tor_bootstrap() const {
  std::lock_guard lock(mutex_);
  return tor_;
}

}  // namespace app
