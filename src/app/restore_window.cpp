// Restore dialog: a recovery phrase and a new password become a new vault.
// Not drawn yet: the hook is in place for update_frame.
#include "app/screens.h"

namespace app {

void draw_restore_window(WalletApp&) {}

}  // namespace app
