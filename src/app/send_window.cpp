// Send dialog: recipient, amount and fee rate, then build, sign and broadcast.
// Not drawn yet: the hook is in place for update_frame.
#include "app/screens.h"

namespace app {

void draw_send_window(WalletApp&) {}

}  // namespace app
