// Design-space to window mapping.
#include "app/ui/layout.h"

namespace app {

// In a 690 x 752 window at the origin, sx is 0.5 and sy is 1, so HEADER_BOX becomes {290, 15, 307,
// 215}.
Rect map_design_rect(const Rect& design, const Rect& window) {
  const float sx = window.width / DESIGN_WIDTH;
  const float sy = window.height / DESIGN_HEIGHT;
  return {window.x + design.x * sx, window.y + design.y * sy, design.width * sx, design.height * sy};
}

Rect shrink(const Rect& rect, float amount) {
  return {rect.x + amount, rect.y + amount, rect.width - 2 * amount, rect.height - 2 * amount};
}

}  // namespace app
