// What a running wallet job tells the window while it works: for now, how far
// the Tor start has come. The job thread writes the record and the GUI thread
// reads it once per frame, each under the record's mutex; both hold it through
// a shared pointer, so a job that outlives its window writes into a record
// nobody reads any more.
#pragma once

#include <mutex>
#include <optional>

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

 private:
  mutable std::mutex mutex_;
  std::optional<tor::BootstrapStatus> tor_;
};

}  // namespace app
