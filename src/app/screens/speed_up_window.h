// Speed-up dialog: a new fee rate for a pending payment of the wallet, the
// fee the replacement costs and the difference, a review tick, and the
// button that hands the replacement to the payment worker
// (jobs/send_payment.h). Opened from the payment's row in the history window.
#pragma once

#include "app/wallet_app.h"
#include "bitcoin/bytes.h"

namespace app {

// The window's id (begin_dialog).
inline constexpr const char* SPEED_UP_WINDOW_ID = "speed_up";

// Opens the dialog for the pending payment `txid`, the fee rate filled in
// (initial_speed_up_rate) and the review unticked; a payment that cannot be
// replaced is reported in the status line instead.
void open_speed_up_window(WalletApp& app, const bitcoin::Hash256& txid);

// Draws the dialog while `*open` (SpeedUpState::open); its close button
// closes it as close_speed_up_window does. It belongs to the open wallet:
// with none, it closes unseen.
void draw_speed_up_window(WalletApp& app, bool* open);

// Closes the dialog; its review must be given again next time.
void close_speed_up_window(WalletApp& app);

}  // namespace app
