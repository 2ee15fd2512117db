// Send dialog: recipient, amount and fee rate, and the button that hands the
// payment to a worker (jobs/send_payment.h).
#pragma once

#include "app/wallet_app.h"

namespace app {

// The window's id (begin_dialog).
inline constexpr const char* SEND_WINDOW_ID = "send";

// Draws the dialog while `*open` (WalletApp::send_open); its close button
// closes it as close_send_window does.
void draw_send_window(WalletApp& app, bool* open);

// Closes the dialog; its acknowledgement must be ticked again next time.
void close_send_window(WalletApp& app);

}  // namespace app
