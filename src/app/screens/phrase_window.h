// The phrase window: SHOW PHRASE on the wallet screen opens it; it asks for
// the wallet's password, a worker thread checks it against the vault (the
// Argon2id derivation never runs on the GUI thread) and reads the phrase, and
// the window shows the words numbered until it is closed. Closing it, or
// closing the wallet, wipes the words and the typed password.
#pragma once

#include <optional>
#include <string>

#include "app/ui/secret_text.h"
#include "platform/one_shot_channel.h"
#include "platform/result.h"
#include "platform/secret_buffer.h"

namespace app {

struct WalletApp;

using PhraseCheckReceiver = platform::OneShotReceiver<talvo::Result<platform::SecretBuffer>>;

struct PhraseWindowState {
  bool open = false;
  SecretText password{PASSWORD_CAPACITY};
  // Present while the worker checks the password.
  std::optional<PhraseCheckReceiver> check;
  // Present once the password was right, until the window closes.
  std::optional<platform::SecretBuffer> phrase;
  // The last check's failure, in the language of the moment it failed.
  std::string error;
};

// The window's id (begin_dialog).
inline constexpr const char* PHRASE_WINDOW_ID = "phrase";

// The wallet screen's SHOW PHRASE button; opens the window.
void draw_show_phrase_button(WalletApp& app);

// Takes the worker's answer if it has arrived, and closes the window when no
// wallet is open any more. update_frame calls it once per frame.
void poll_phrase_window(WalletApp& app);

// Draws the window while `*open` (WalletApp::phrase_window.open); its close
// button closes it as close_phrase_window does.
void draw_phrase_window(WalletApp& app, bool* open);

// Closes the window: the phrase and the password are wiped, a check still
// running is left to end unheard.
void close_phrase_window(WalletApp& app);

}  // namespace app
