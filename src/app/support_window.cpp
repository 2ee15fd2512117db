// Support dialog: the donation address as a QR code, or a field to enter one.
// Not drawn yet: the hook is in place for update_frame.
#include "app/screens.h"

namespace app {

void draw_support_window(WalletApp&) {}

}  // namespace app
