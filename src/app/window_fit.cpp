/*
 * Shrinks and centres a window's content rectangle when it, with its frame, exceeds the work area,
 * and otherwise returns the input unchanged.
 */
#include "app/window_fit.h"

#include <algorithm>

namespace app {

WindowFit fit_window_to_work_area(const PixelRect& content, int min_width, int min_height,
                                  const WindowFrameSize& frame, const PixelRect& work_area) {
  WindowFit fit;
  fit.content = content;
  fit.min_width = min_width;
  fit.min_height = min_height;
  // A monitor that reports no work area (or a frame larger than it) gives
  // nothing to fit into.
  const int room_width = work_area.width - frame.left - frame.right;
  const int room_height = work_area.height - frame.top - frame.bottom;
  if (room_width <= 0 || room_height <= 0) return fit;
  if (content.width <= room_width && content.height <= room_height) return fit;

  fit.changed = true;
  fit.content.width = std::min(content.width, room_width);
  fit.content.height = std::min(content.height, room_height);
  // A minimum above the new size would contradict it, so the limits come down too.
  fit.min_width = std::min(min_width, fit.content.width);
  fit.min_height = std::min(min_height, fit.content.height);
  // Both axes are centred even if only one was too large: content 1000 wide in a room of 1264 with
  // a left frame of 8 starts at 140.
  fit.content.x = work_area.x + frame.left + (room_width - fit.content.width) / 2;
  fit.content.y = work_area.y + frame.top + (room_height - fit.content.height) / 2;
  return fit;
}

}  // namespace app
