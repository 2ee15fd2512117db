// Recovery phrase backup window: shows a newly created phrase once and stays
// until the user confirms it is written down; confirming releases the phrase.
#include <imgui.h>

#include "app/fonts.h"
#include "app/phrase_grid.h"
#include "app/screens.h"
#include "app/widgets.h"

namespace app {
namespace {

constexpr float BACKUP_CONTENT_WIDTH = 620;

}  // namespace

void draw_backup_window(WalletApp& app, std::string_view phrase) {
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

void close_backup_window(WalletApp& app) {
  // SecretBuffer wipes the phrase as it is destroyed.
  if (app.open_wallet) app.open_wallet->new_phrase.reset();
  app.backup_phrase.reset();
  app.backup_open = false;
  app.backup_confirmed = false;
}

}  // namespace app
