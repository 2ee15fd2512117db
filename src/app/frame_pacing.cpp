// Frame pacing of the window loop; see frame_pacing.h.
#include "app/frame_pacing.h"

#include <algorithm>

namespace app {

void FramePacing::frame_begins(bool woke, bool input) {
  if (woke) {
    // The frame now beginning is itself one of the three, so two remain after it.
    frames_left_ = FRAMES_PER_WAKE - 1;
  } else {
    --frames_left_;
  }
  if (input) frames_left_ = std::max(frames_left_, FRAMES_PER_WAKE - 1);
}

void FramePacing::frame_drawn(std::size_t fingerprint) {
  if (fingerprint == last_fingerprint_) {
    settling_frames_ = 0;
  } else if (settling_frames_ < MAX_SETTLING_FRAMES) {
    // Waking does not reset this count; only a frame whose fingerprint matches the previous one
    // does.
    ++settling_frames_;
    frames_left_ = std::max(frames_left_, 1);
  }
  last_fingerprint_ = fingerprint;
}

}  // namespace app
