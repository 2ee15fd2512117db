/*
 * Reveals the wallet's recovery phrase after a password check made off the GUI thread.
 * check_password gives a worker its own copy of the password and keeps the receiving end in
 * window.check; poll_phrase_window turns the answer into window.phrase or window.error, and
 * draw_content picks its view from those fields. Closing resets them all, so each opening starts
 * from the password prompt.
 */
#include "app/screens/phrase_window.h"

#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <variant>

#include "app/app_paths.h"
#include "app/jobs/background_work.h"
#include "app/ui/dialog.h"
#include "app/ui/fonts.h"
#include "app/ui/phrase_grid.h"
#include "app/ui/secret_field.h"
#include "app/ui/widgets.h"
#include "app/wallet_app.h"

namespace app {
namespace {

constexpr float PHRASE_CONTENT_WIDTH = 560;

using PhraseCheckSender = platform::OneShotSender<talvo::Result<platform::SecretBuffer>>;

void check_password(WalletApp& app) {
  PhraseWindowState& window = app.phrase_window;
  auto [sender, receiver] = platform::make_one_shot_channel<talvo::Result<platform::SecretBuffer>>();
  // From here on draw_content sees a check under way and disables the field and the button, so
  // neither can start a second one.
  window.check.emplace(std::move(receiver));
  window.error.clear();
  // Copied before the field is cleared; the worker owns this buffer, whatever the window does
  // meanwhile.
  auto password = platform::SecretBuffer::copy_of(window.password.view());
  window.password.clear();
  release_secret_edit_state();
  // Takes everything by value and no WalletApp, so the window or the wallet may close while it
  // runs.
  auto work = [](std::filesystem::path path, platform::SecretBuffer password, PhraseCheckSender sender,
                 WalletServices::ReadPhrase read_phrase) {
    try {
      sender.send(read_phrase(path, password.as_string_view()));
    } catch (...) {
      // An exception becomes an ordinary failure, which the window can show like a wrong password.
      sender.send(talvo::fail("unexpected fault while reading the wallet file"));
    }
  };
  // mutable lets the call move the captures out, so this closure is good for one call.
  run_in_background([work, path = vault_path(), password = std::move(password), sender = std::move(sender),
                     read_phrase = app.services.read_phrase]() mutable {
    work(std::move(path), std::move(password), std::move(sender), read_phrase);
  });
}

void draw_content(WalletApp& app) {
  PhraseWindowState& window = app.phrase_window;
  const Language language = app.language;
  ImGui::Dummy({pt(PHRASE_CONTENT_WIDTH), 0});
  if (window.phrase) {
    label(tr(language, texts::PHRASE_SHOWN_NOTE), DEFAULT_FONT_SIZE, THEME_LABEL_TEXT, PHRASE_CONTENT_WIDTH);
    vspace(12);
    numbered_phrase("shown_phrase", window.phrase->as_string_view(), 17, COLOR_STATUS, PHRASE_CONTENT_WIDTH);
    vspace(12);
    if (plain_button(tr(language, texts::PHRASE_CLOSE))) close_phrase_window(app);
    return;
  }
  label(tr(language, texts::PHRASE_PROMPT), DEFAULT_FONT_SIZE, THEME_LABEL_TEXT, PHRASE_CONTENT_WIDTH);
  vspace(8);
  // Read once, so the field, the caption and the button agree within a frame even when
  // check_password sets window.check below.
  const bool checking = window.check.has_value();
  ImGui::BeginDisabled(checking);
  secret_field("phrase_password", window.password, 300);
  ImGui::EndDisabled();
  vspace(8);
  const Text& button = checking ? texts::PHRASE_CHECKING : texts::PHRASE_REVEAL;
  if (plain_button(tr(language, button), !checking && !window.password.empty())) check_password(app);
  if (!window.error.empty()) {
    vspace(8);
    label(window.error, DEFAULT_FONT_SIZE, COLOR_STATUS, PHRASE_CONTENT_WIDTH);
  }
}

}  // namespace

void draw_show_phrase_button(WalletApp& app) {
  if (styled_button(tr(app.language, texts::PHRASE_SHOW_BUTTON), ButtonVariant::Normal)) {
    // Clears what an earlier opening left; it also sets open to false, so it must come before the
    // next line.
    close_phrase_window(app);
    app.phrase_window.open = true;
  }
}

void poll_phrase_window(WalletApp& app) {
  PhraseWindowState& window = app.phrase_window;
  // Done before polling: closing drops the receiver, so a phrase that arrives just as the wallet
  // closes is not stored.
  if (window.open && !app.open_wallet) close_phrase_window(app);
  auto taken = platform::poll_one_shot(window.check);
  if (std::holds_alternative<platform::ChannelPending>(taken)) return;
  auto* answer = std::get_if<talvo::Result<platform::SecretBuffer>>(&taken);
  // Neither pending nor a result: the channel ended with nothing sent.
  if (answer == nullptr) {
    window.error = tr_with_detail(app.language, texts::STATUS_ERROR, texts::SEPARATOR_COLON,
                                  "the check ended without an answer");
  } else if (!*answer) {
    // window.phrase stays empty, so the prompt remains for another try, with the password to be
    // typed again.
    window.error =
        tr_with_detail(app.language, texts::STATUS_ERROR, texts::SEPARATOR_COLON, answer->error().message);
  } else {
    window.phrase = std::move(**answer);
  }
}

void draw_phrase_window(WalletApp& app, bool* open) {
  begin_dialog(app.language, texts::PHRASE_TITLE, PHRASE_WINDOW_ID, open);
  draw_content(app);
  ImGui::End();
  // The title bar's button only clears *open; the secrets are emptied here.
  if (!*open) close_phrase_window(app);
}

void close_phrase_window(WalletApp& app) {
  PhraseWindowState& window = app.phrase_window;
  // SecretBuffer and SecretText wipe as they are emptied.
  window.phrase.reset();
  window.password.clear();
  // Polling goes on while the window is closed, so a receiver left here could still deliver a
  // phrase into it.
  window.check.reset();
  window.error.clear();
  window.open = false;
  release_secret_edit_state();
}

}  // namespace app
