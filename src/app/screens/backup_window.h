// Recovery phrase backup window: shows a newly created phrase once and stays
// until the user confirms it is written down.
#pragma once

#include "app/wallet_app.h"

namespace app {

// The window's id (begin_dialog).
inline constexpr const char* BACKUP_WINDOW_ID = "backup";

// Draws the window while WalletApp::backup_open. It has no close button: only
// its DONE button closes it, once the acknowledgement is ticked.
void draw_backup_window(WalletApp& app);

// What DONE does: releases the new phrase and closes the window.
void close_backup_window(WalletApp& app);

}  // namespace app
