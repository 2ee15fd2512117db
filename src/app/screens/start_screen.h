// Start screen: the main box while no wallet is open.
#pragma once

#include "app/wallet_app.h"

namespace app {

// Draws the screen into the main box.
void draw_start_screen(WalletApp& app);

// The start screen's two network buttons (create mode only).
void draw_network_selector(WalletApp& app);

}  // namespace app
