// The per-frame update: job result, background, header, main box, dialogs.
#pragma once

#include "app/ui/layout.h"
#include "app/wallet_app.h"

namespace app {

// While a job runs the window repaints at least this often, so the job's
// message is picked up without user input.
inline constexpr int JOB_POLL_INTERVAL_MS = 200;

// Draws one frame of the whole interface into the current GUI context, between
// its NewFrame and Render.
void update_frame(WalletApp& app);

// While the background picture is still being decoded the window looks for
// it this often, so it appears without user input.
inline constexpr int BACKGROUND_POLL_INTERVAL_MS = 15;

// How long the window may sleep waiting for input before the next frame:
// BACKGROUND_POLL_INTERVAL_MS until the background is shown,
// JOB_POLL_INTERVAL_MS while a job, a payment or SHOW PHRASE's password check
// runs, otherwise until input arrives (< 0).
int repaint_after_ms(const WalletApp& app);

// The background picture over `window` and the two dark layout boxes.
void draw_background(const WalletApp& app, const Rect& window);

// The header box: title, top controls, status line, route line.
void draw_header(WalletApp& app);

// The language, route and support buttons.
void draw_top_controls(WalletApp& app);

}  // namespace app
