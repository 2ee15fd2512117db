// Restore dialog: a typed recovery phrase and a new password become a new
// vault, then the ordinary open and synchronise job starts.
#pragma once

#include "app/wallet_app.h"

namespace app {

// The window's id (begin_dialog).
inline constexpr const char* RESTORE_WINDOW_ID = "restore";

// Draws the dialog while `*open` (WalletApp::restore_open); its close button
// clears it, and so does a successful restore.
void draw_restore_window(WalletApp& app, bool* open);

}  // namespace app
