// Support dialog: the donation address, shown or entered.
#pragma once

#include "app/wallet_app.h"

namespace app {

// The window's id (begin_dialog).
inline constexpr const char* SUPPORT_WINDOW_ID = "support";

// Draws the dialog while `*open` (WalletApp::support_open); its close button
// clears it.
void draw_support_window(WalletApp& app, bool* open);

}  // namespace app
