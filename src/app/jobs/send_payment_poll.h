// Taking a finished payment's outcome on the GUI thread and applying it: the
// wallet back in the open wallet, the payment recorded, the status, and the
// send dialog closed once the payment went out.
#pragma once

#include "app/wallet_app.h"

namespace app {

// Takes the outcome, if one has arrived, and applies it; update_frame calls
// it right after poll_wallet_job.
void poll_send_job(WalletApp& app);

}  // namespace app
