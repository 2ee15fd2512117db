// The screens of the main box and the floating dialogs, one file each. Every
// function draws into the current window and reads or changes `WalletApp`.
#pragma once

#include <string_view>

#include "app/wallet_app.h"

namespace app {

// Main box, when no wallet is open (start_screen.cpp).
void draw_start_screen(WalletApp& app);
// The start screen's two network buttons (create mode only).
void draw_network_selector(WalletApp& app);

// Main box, while a wallet is open (wallet_screen.cpp).
void draw_wallet_screen(WalletApp& app);

// Dialogs, each drawn inside its floating window while its flag is set.
void draw_support_window(WalletApp& app);                            // support_window.cpp
void draw_send_window(WalletApp& app);                               // send_window.cpp
void draw_backup_window(WalletApp& app, std::string_view phrase);    // backup_window.cpp
void draw_restore_window(WalletApp& app);                            // restore_window.cpp

// What the backup window's button does once the acknowledgement is ticked:
// releases the new phrase and closes the window (backup_window.cpp).
void close_backup_window(WalletApp& app);

// Takes a finished payment's outcome, if one has arrived, and applies it
// (send_window.cpp); update_frame calls it right after poll_wallet_job.
void poll_send_job(WalletApp& app);

}  // namespace app
