// Status details window: the whole status, up to 4 KiB of a lower layer's
// text cleaned of control characters, as it read when the status line was
// clicked, scrollable, with a button that copies it.
#pragma once

#include "app/wallet_app.h"

namespace app {

// The window's id (begin_dialog).
inline constexpr const char* STATUS_DETAILS_WINDOW_ID = "status_details";

// Draws the window while `*open` (WalletApp::status_details_open); its close
// button clears it.
void draw_status_details_window(WalletApp& app, bool* open);

}  // namespace app
