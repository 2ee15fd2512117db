// The design space of the background picture and the two boxes that hold all
// content, and how a design rectangle maps into the window. The picture is
// stretched per axis with the window, so the boxes stay on its frames.
#pragma once

namespace app {

struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  bool operator==(const Rect&) const = default;
};

inline constexpr float DESIGN_WIDTH = 1380;
inline constexpr float DESIGN_HEIGHT = 752;
// Window height in points (the default window's) from which vertical gaps keep
// their full size; below it they shrink in proportion, so the start screen
// still fits the smallest window.
inline constexpr float FULL_GAPS_WINDOW_HEIGHT = 540;

// Must match the frames drawn by scripts/make-background.py.
inline constexpr Rect HEADER_BOX{580, 15, 614, 215};
inline constexpr Rect MAIN_BOX{162, 269, 1032, 437};

// `design` (in DESIGN_WIDTH x DESIGN_HEIGHT units) mapped into `window`, each
// axis scaled on its own.
Rect map_design_rect(const Rect& design, const Rect& window);

// `rect` with `amount` taken off every side.
Rect shrink(const Rect& rect, float amount);

}  // namespace app
