// Start-up of the application state.
#include "app/wallet_app.h"

#include <chrono>

#include "app/app_paths.h"
#include "app/donation_file.h"
#include "app/ui/keyboard.h"
#include "app/ui/theme.h"

namespace app {

// Keeps the status line paired with its uncut text, builds the start state, and brings in the
// background picture. Decoding runs on a worker and leaves its pixels in a future; a later call
// takes them out and uploads them on the calling thread. create_app must come first, as it stores
// the uploader.
void set_status_with_detail(WalletApp& app, const Text& prefix, const char* separator,
                            const std::string& detail) {
  app.status_whole = tr_with_whole_detail(app.language, prefix, separator, detail);
  app.status = app.status_whole.line;
}

const std::string& whole_status(const WalletApp& app) {
  // A status assigned directly no longer matches the kept line, so stale detail is never returned
  // for it.
  return app.status_whole.line == app.status ? app.status_whole.whole : app.status;
}

WalletApp create_app(const TextureUploader& upload_texture) {
  apply_theme();
  enable_keyboard_navigation();
  WalletApp state;
  state.upload_texture = upload_texture;
  state.donation_address = read_donation_address(donation_address_path());
  state.donation_input = state.donation_address;
  return state;
}

void start_background_decoding(WalletApp& app) {
  if (app.background != nullptr || app.background_pixels.valid()) return;
  app.background_pixels = std::async(std::launch::async, decode_background);
}

bool show_background_when_decoded(WalletApp& app, bool wait) {
  if (!app.background_pixels.valid()) return app.background != nullptr;
  // A zero wait only polls, so a frame is not held up; with `wait` set, get() below blocks
  // instead.
  if (!wait && app.background_pixels.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    return false;
  app.background = app.upload_texture(app.background_pixels.get());
  return true;
}

}  // namespace app
