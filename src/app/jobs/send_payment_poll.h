// Taking a finished payment's outcome on the GUI thread and applying it: the
// wallet back in the open wallet, the payment (or the replacement of a sped-up
// one) recorded, the status, and the dialog that started it closed once it
// went out.
#pragma once

#include "app/wallet_app.h"

namespace app {

// Takes the outcome, if one has arrived, and applies it; update_frame calls
// it right after poll_wallet_job.
void poll_send_job(WalletApp& app);

}  // namespace app
