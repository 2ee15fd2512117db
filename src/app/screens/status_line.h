// The header's status line: the status in as many lines as the header box
// leaves it, the last ending in "…" when the text needs more, so the route
// line under it always stays in view. The whole text is a hover (a tooltip)
// or a click (the status details window) away.
#pragma once

#include "app/wallet_app.h"

namespace app {

inline constexpr float STATUS_TEXT_SIZE = 15;

// Draws the status `width` points wide, in the lines that fit `height` pixels
// (at least one). Hovered it shows a hint, with as much of the whole text as
// a tooltip holds when the line does not show all of it; clicked it opens
// the status details window with the whole text as it reads then.
void draw_status_line(WalletApp& app, float width, float height);

}  // namespace app
