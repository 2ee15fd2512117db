// Work off the GUI thread is counted until everything it captured is gone, so
// the program can let it end before tearing down at exit.
#include "app/jobs/background_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace app {
namespace {

using namespace std::chrono_literals;

// Notes its destruction after a pause, as a job's last destructors (closing a
// TLS connection, wiping secrets) take a moment.
struct SlowToDestroy {
  std::shared_ptr<std::atomic<bool>> destroyed;
  explicit SlowToDestroy(std::shared_ptr<std::atomic<bool>> flag) : destroyed(std::move(flag)) {}
  SlowToDestroy(SlowToDestroy&& other) noexcept = default;
  ~SlowToDestroy() {
    if (destroyed) {
      std::this_thread::sleep_for(100ms);
      destroyed->store(true);
    }
  }
};

TEST(BackgroundWork, CountedUntilItsCapturesAreGone) {
  ASSERT_TRUE(wait_for_background_work(0ms)) << "nothing runs yet";
  std::promise<void> release;
  auto destroyed = std::make_shared<std::atomic<bool>>(false);
  run_in_background(
      [gate = release.get_future(), held = SlowToDestroy(destroyed)]() mutable { gate.wait(); });

  EXPECT_FALSE(wait_for_background_work(50ms)) << "the work is still waiting";
  release.set_value();
  ASSERT_TRUE(wait_for_background_work(5s));
  EXPECT_TRUE(destroyed->load()) << "the count dropped before the captured state was destroyed";
}

TEST(BackgroundWork, SeveralAtOnceAreAllWaitedFor) {
  std::atomic<int> finished = 0;
  for (int i = 0; i < 4; ++i) {
    run_in_background([&finished, i] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20 * (i + 1)));
      ++finished;
    });
  }
  ASSERT_TRUE(wait_for_background_work(5s));
  EXPECT_EQ(finished.load(), 4);
}

}  // namespace
}  // namespace app
