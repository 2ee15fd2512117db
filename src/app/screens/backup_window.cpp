// Recovery phrase backup window: shows a newly created phrase once and stays
// until the user confirms it is written down; confirming releases the phrase.
#include "app/screens/backup_window.h"

#include <imgui.h>

#include <string_view>

#include "app/ui/dialog.h"
#include "app/ui/fonts.h"
#include "app/ui/phrase_grid.h"
#include "app/ui/widgets.h"

namespace app {
namespace {

constexpr float BACKUP_CONTENT_WIDTH = 620;

void draw_content(WalletApp& app, std::string_view phrase) {
  const Language language = app.language;
  // The window sizes itself to its content; this fixes the content width.
  ImGui::Dummy({pt(BACKUP_CONTENT_WIDTH), 0});
  label(tr(language, texts::BACKUP_INSTRUCTION), DEFAULT_FONT_SIZE, THEME_LABEL_TEXT, BACKUP_CONTENT_WIDTH);
  vspace(12);
  // Rows for 24 words even once the phrase is released, so nothing moves.
  numbered_phrase("backup_phrase", phrase, 17, COLOR_STATUS, BACKUP_CONTENT_WIDTH, 24 / PHRASE_GRID_COLUMNS);
  vspace(12);
  check_box(tr(language, texts::BACKUP_CONFIRM), &app.backup_confirmed);
  if (plain_button(tr(language, texts::BACKUP_DONE), app.backup_confirmed)) close_backup_window(app);
}

}  // namespace

void draw_backup_window(WalletApp& app) {
  // A wiped copy: the window may release the phrase while drawing.
  platform::SecretBuffer phrase;
  if (app.open_wallet && app.open_wallet->new_phrase) {
    phrase = platform::SecretBuffer::copy_of(app.open_wallet->new_phrase->as_string_view());
  } else if (app.backup_phrase) {
    phrase = platform::SecretBuffer::copy_of(app.backup_phrase->as_string_view());
  }
  begin_dialog(app.language, texts::BACKUP_TITLE, BACKUP_WINDOW_ID, nullptr);
  draw_content(app, phrase.as_string_view());
  ImGui::End();
}

void close_backup_window(WalletApp& app) {
  // SecretBuffer wipes the phrase as it is destroyed.
  if (app.open_wallet) app.open_wallet->new_phrase.reset();
  app.backup_phrase.reset();
  app.backup_open = false;
  app.backup_confirmed = false;
}

}  // namespace app
