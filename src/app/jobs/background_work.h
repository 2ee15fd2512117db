// The window's work off the GUI thread (the wallet job, a payment, the phrase
// check) runs on detached threads, so that a slow server never holds up a
// frame. They are counted: at exit the program lets them end before it tears
// down what they use (TLS, the secret memory pool), or ends without tearing
// anything down while one still runs.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

namespace app {

void background_work_started();
void background_work_ended();

// Runs `work` on a detached thread. The count drops only once `work` and
// everything it captured are gone. A thread that cannot be made ends the
// program: the window cannot go on without its jobs.
template <class Work>
void run_in_background(Work work) {
  background_work_started();
  try {
    std::thread([work = std::move(work)]() mutable {
      {
        Work running = std::move(work);
        running();
      }
      background_work_ended();
    }).detach();
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
}

// Waits until no background work runs, at most `limit`; false when some
// still does.
bool wait_for_background_work(std::chrono::milliseconds limit);

}  // namespace app
