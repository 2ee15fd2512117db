// Send dialog: recipient, amount and fee rate, and the button that hands the
// payment to a worker (jobs/send_payment.h).
#pragma once

#include "app/wallet_app.h"

namespace app {

// Draws the dialog while `*open` (WalletApp::send_open); its close button
// clears it and the acknowledgement with it.
void draw_send_window(WalletApp& app, bool* open);

}  // namespace app
