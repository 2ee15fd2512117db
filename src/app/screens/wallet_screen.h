// Wallet screen: the main box while a wallet is open.
#pragma once

#include "app/wallet_app.h"

namespace app {

// Draws the screen into the main box; `app.open_wallet` must be present.
void draw_wallet_screen(WalletApp& app);

}  // namespace app
