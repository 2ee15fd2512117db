// Start-up of the application state.
#include "app/wallet_app.h"

#include "app/app_paths.h"
#include "app/donation_file.h"
#include "app/keyboard.h"
#include "app/theme.h"

namespace app {

WalletApp create_app(const TextureUploader& upload_texture) {
  apply_theme();
  enable_keyboard_navigation();
  WalletApp state;
  state.background = upload_texture(decode_background());
  state.donation_address = read_donation_address(donation_address_path());
  state.donation_input = state.donation_address;
  return state;
}

}  // namespace app
