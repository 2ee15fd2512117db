// Start screen: network choice, password fields and the main button that starts the wallet job.
// Not drawn yet: the hook is in place for update_frame.
#include "app/screens.h"

namespace app {

void draw_start_screen(WalletApp&) {}

}  // namespace app
