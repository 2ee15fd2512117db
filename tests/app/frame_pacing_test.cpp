// When the window draws and when it sleeps. The case that matters most: a
// press handled on the last frame of a burst changes the app after that
// frame has drawn its status and dialogs, so without a frame of its own the
// window would show the old picture until the next input.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <set>

#include "app/frame_pacing.h"

namespace app {
namespace {

constexpr std::size_t SETTLED = 7;

// A window that drew its first burst and now waits.
FramePacing settled_pacing() {
  FramePacing pacing;
  for (int frame = 0; !pacing.must_wait(); ++frame) {
    pacing.frame_begins(frame == 0, false);
    pacing.frame_drawn(SETTLED);
  }
  return pacing;
}

// Wakes `pacing` and draws until it waits again: frame 1 is the wake's,
// `input_on` the frames that handled input, `fingerprint_of` what each showed.
// Returns how many frames were drawn.
int frames_until_wait(FramePacing& pacing, const std::set<int>& input_on,
                      const std::function<std::size_t(int)>& fingerprint_of) {
  int frame = 0;
  do {
    ++frame;
    pacing.frame_begins(frame == 1, input_on.contains(frame));
    pacing.frame_drawn(fingerprint_of(frame));
  } while (!pacing.must_wait() && frame < 1000);
  return frame;
}

std::size_t always_settled(int) { return SETTLED; }

TEST(FramePacing, EveryFrameThatHandledInputIsFollowedByFramesOfItsOwn) {
  const struct {
    const char* name;
    std::set<int> input_on;
    int frames;
  } cases[] = {
      {"a wake without input", {}, FRAMES_PER_WAKE},
      {"input with the wake", {1}, FRAMES_PER_WAKE},
      // The press that was lost on screen: released while the burst of its
      // press was ending.
      {"input on the burst's last frame", {FRAMES_PER_WAKE}, 2 * FRAMES_PER_WAKE - 1},
      {"input again on the following burst's last frame",
       {FRAMES_PER_WAKE, 2 * FRAMES_PER_WAKE - 1},
       3 * FRAMES_PER_WAKE - 2},
  };
  for (const auto& c : cases) {
    FramePacing pacing = settled_pacing();
    EXPECT_EQ(frames_until_wait(pacing, c.input_on, always_settled), c.frames) << c.name;
  }
}

TEST(FramePacing, ChangingWidgetsKeepTheWindowDrawingButOnlySoLong) {
  FramePacing moved_once = settled_pacing();
  // The burst's last frame shows the widgets at a new place: one more frame
  // shows that they stay there.
  const int after_a_move = frames_until_wait(
      moved_once, {}, [](int frame) { return frame >= FRAMES_PER_WAKE ? SETTLED + 1 : SETTLED; });
  EXPECT_EQ(after_a_move, FRAMES_PER_WAKE + 1);

  FramePacing never_settles = settled_pacing();
  const int restless = frames_until_wait(never_settles, {}, [](int frame) { return SETTLED + frame; });
  EXPECT_GT(restless, MAX_SETTLING_FRAMES);
  EXPECT_LE(restless, MAX_SETTLING_FRAMES + FRAMES_PER_WAKE);
}

}  // namespace
}  // namespace app
