// Taking the wallet job's messages on the GUI thread: a created wallet's
// phrase as soon as it arrives, then the one result, which frees the window
// and opens the wallet or reports the failure.
#pragma once

#include "app/wallet_app.h"

namespace app {

// Takes the wallet job's messages that have arrived and applies them;
// update_frame calls it first thing every frame.
void poll_wallet_job(WalletApp& app);

}  // namespace app
