#include "app/jobs/background_work.h"

#include <condition_variable>
#include <mutex>

namespace app {
namespace {

struct Counter {
  std::mutex mutex;
  std::condition_variable ended;
  int running = 0;
};

// Never destroyed: a thread may still end after the static destructors ran.
Counter& counter() {
  static Counter* instance = new Counter();
  return *instance;
}

}  // namespace

void background_work_started() {
  std::lock_guard lock(counter().mutex);
  ++counter().running;
}

void background_work_ended() {
  Counter& c = counter();
  std::lock_guard lock(c.mutex);
  --c.running;
  c.ended.notify_all();
}

bool wait_for_background_work(std::chrono::milliseconds limit) {
  Counter& c = counter();
  std::unique_lock lock(c.mutex);
  return c.ended.wait_for(lock, limit, [&] { return c.running == 0; });
}

}  // namespace app
