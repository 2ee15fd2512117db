// Recovery phrase backup window: shows a newly created phrase once.
// Not drawn yet: the hook is in place for update_frame.
#include "app/screens.h"

namespace app {

void draw_backup_window(WalletApp&, std::string_view) {}

}  // namespace app
