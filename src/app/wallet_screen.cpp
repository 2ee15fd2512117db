// Wallet screen: balance, transaction count, receive address and the wallet's buttons.
// Not drawn yet: the hook is in place for update_frame.
#include "app/screens.h"

namespace app {

void draw_wallet_screen(WalletApp&) {}

}  // namespace app
