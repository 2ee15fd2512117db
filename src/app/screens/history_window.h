// History window: the open wallet's transactions.
#pragma once

#include "app/wallet_app.h"

namespace app {

// The window's id (begin_dialog).
inline constexpr const char* HISTORY_WINDOW_ID = "history";

// Draws the window while `*open` (WalletApp::history_open); its close button
// clears it. It belongs to the open wallet: with none, it closes unseen.
void draw_history_window(WalletApp& app, bool* open);

}  // namespace app
