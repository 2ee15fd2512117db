// Where the main window goes when its wished size does not fit its monitor:
// at 150 % scaling the 960 x 540 point window is 1440 x 810 pixels, more than
// a 1280 x 800 laptop screen. The window then shrinks to the monitor's work
// area (the screen less the task bar), frame and title bar included, and is
// centred there; a window that fits keeps the size and place it was given.
// Pure arithmetic, so the cases can be tested without a display.
#pragma once

namespace app {

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The decoration around the window's content, in pixels.
struct WindowFrameSize {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct WindowFit {
  bool changed = false;  // false: leave the window as it is
  PixelRect content;     // content position and size (without the frame)
  int min_width = 0;     // size limits, lowered to the work area when needed
  int min_height = 0;
};

// `content` is the window as created (content position and size), `min_width`
// and `min_height` its wished size limits, all in pixels.
WindowFit fit_window_to_work_area(const PixelRect& content, int min_width, int min_height,
                                  const WindowFrameSize& frame, const PixelRect& work_area);

}  // namespace app
