// When the window draws and when it sleeps: after it wakes it draws a few
// frames so hover states and auto-sized windows settle; input handled during
// those frames earns frames of its own, because what a press changes (a
// status, a dialog's content) shows only on the frame after the one that
// handled it; and while the widgets still move or change it keeps drawing,
// a bounded number of frames, so the picture left on screen while idle is a
// settled one.
#pragma once

#include <cstddef>

namespace app {

// Frames drawn after each wake-up, and after each frame that handled input.
inline constexpr int FRAMES_PER_WAKE = 3;
// Extra frames drawn in a row while the widgets still move or change. Bounded,
// should a layout never settle.
inline constexpr int MAX_SETTLING_FRAMES = 30;

class FramePacing {
 public:
  // Whether the next frame waits for an event (or the repaint timer) first.
  bool must_wait() const { return frames_left_ <= 0; }
  // The next frame begins: after waking (`woke`) or after a poll; either way
  // `input` says whether keys, characters, buttons or the wheel arrived.
  void frame_begins(bool woke, bool input);
  // The frame is drawn; `fingerprint` stands for its widgets and places.
  void frame_drawn(std::size_t fingerprint);

 private:
  int frames_left_ = FRAMES_PER_WAKE;  // a new window starts with a burst
  int settling_frames_ = 0;
  std::size_t last_fingerprint_ = 0;
};

}  // namespace app
