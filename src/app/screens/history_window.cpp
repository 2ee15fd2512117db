// History window: the open wallet's transactions, pending first, then from
// the newest block down; per row the direction, the signed amount, the fee,
// confirmations, the date and the shortened transaction id with a button
// that copies the whole id, and for a pending payment the wallet can
// replace, a SPEED UP button that opens the speed-up dialog. The rows are
// made once per change of the wallet (OpenWallet::history); a list clipper
// draws only those in view.
#include "app/screens/history_window.h"

#include <imgui.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>

#include "app/automation/widget_registry.h"
#include "app/screens/history_table.h"
#include "app/screens/speed_up_window.h"
#include "app/ui/dialog.h"
#include "app/ui/fonts.h"
#include "app/ui/widgets.h"
#include "bitcoin/transaction.h"

namespace app {
namespace {

constexpr float TEXT_SIZE = 13;
constexpr float ROW_HEIGHT = 26;
constexpr float COPY_BUTTON_HEIGHT = 20;
// The list's height follows the window's, within these bounds; the rest of
// the window height is left for the title, the header row and the margins.
constexpr float LIST_MIN_HEIGHT = 120;
constexpr float LIST_MAX_HEIGHT = 380;
constexpr float WINDOW_HEIGHT_AROUND_LIST = 120;

constexpr ImU32 COLOR_RECEIVED = rgb(150, 210, 150);

const Text& direction_text(chain::Direction direction) {
  switch (direction) {
    case chain::Direction::Received:
      return texts::HISTORY_RECEIVED;
    case chain::Direction::Sent:
      return texts::HISTORY_SENT;
    case chain::Direction::ToSelf:
      return texts::HISTORY_TO_SELF;
  }
  return texts::HISTORY_RECEIVED;
}

// The widest of `samples` in the current font, so a column keeps its width
// whichever rows are in view.
float widest(std::initializer_list<const char*> samples) {
  float width = 0;
  for (const char* sample : samples) width = std::max(width, ImGui::CalcTextSize(sample).x);
  return width;
}

// The current cell's text, centred on the row's button line.
void cell_text(const std::string& text, ImU32 colour = THEME_LABEL_TEXT) {
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (pt(COPY_BUTTON_HEIGHT) - ImGui::GetTextLineHeight()) * 0.5f);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
  ImGui::PopStyleColor();
}

// The rows of the open wallet, made now if the wallet changed since. While a
// payment is under way the wallet is with its worker: the rows made before
// it left stay, and none are made.
std::shared_ptr<const HistoryTable> rows_of(WalletApp& app) {
  if (app.send_job) return app.open_wallet->history;
  return history_rows(*app.open_wallet);
}

void draw_history_list(WalletApp& app) {
  const Language language = app.language;
  const std::shared_ptr<const HistoryTable> table = rows_of(app);
  if (!table || table->lines.empty()) {
    label(tr(language, texts::HISTORY_EMPTY), TEXT_SIZE, COLOR_MUTED);
    return;
  }

  ScopedFont font(TEXT_SIZE);
  const char* pending = tr(language, texts::HISTORY_PENDING);
  const char* copy = tr(language, texts::HISTORY_COPY);
  const char* speed_up = tr(language, texts::HISTORY_SPEED_UP);
  struct Column {
    const char* title;
    float width;
  };
  const Column columns[] = {
      {tr(language, texts::HISTORY_COLUMN_TYPE),
       widest({tr(language, texts::HISTORY_RECEIVED), tr(language, texts::HISTORY_SENT),
               tr(language, texts::HISTORY_TO_SELF), tr(language, texts::HISTORY_COLUMN_TYPE)})},
      {tr(language, texts::HISTORY_COLUMN_AMOUNT),
       widest({"-000000000000", tr(language, texts::HISTORY_COLUMN_AMOUNT)})},
      {tr(language, texts::HISTORY_COLUMN_FEE),
       widest({"00000000", tr(language, texts::HISTORY_COLUMN_FEE)})},
      {tr(language, texts::HISTORY_COLUMN_CONFIRMATIONS),
       widest({pending, "000000", tr(language, texts::HISTORY_COLUMN_CONFIRMATIONS)})},
      {tr(language, texts::HISTORY_COLUMN_DATE),
       widest({"0000-00-00 00:00", tr(language, texts::HISTORY_COLUMN_DATE)})},
      {tr(language, texts::HISTORY_COLUMN_TXID),
       widest({"00000000…00000000", tr(language, texts::HISTORY_COLUMN_TXID)})},
      {"", ImGui::CalcTextSize(copy).x + 2 * ImGui::GetStyle().FramePadding.x},
      {"", ImGui::CalcTextSize(speed_up).x + 2 * ImGui::GetStyle().FramePadding.x},
  };

  // As high as the rows need, up to what the window leaves for the list; a
  // short history keeps the window small.
  const float window_height = ImGui::GetMainViewport()->Size.y;
  const float rows_height = ImGui::GetTextLineHeight() + 2 * ImGui::GetStyle().CellPadding.y +
                            static_cast<float>(table->lines.size()) * pt(ROW_HEIGHT) + pt(4);
  const float list_height = std::min(rows_height, std::clamp(window_height - pt(WINDOW_HEIGHT_AROUND_LIST),
                                                             pt(LIST_MIN_HEIGHT), pt(LIST_MAX_HEIGHT)));
  constexpr ImGuiTableFlags flags = ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg |
                                    ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_SizingFixedFit |
                                    ImGuiTableFlags_NoSavedSettings;
  // Column widths plus cell padding and the scroll bar: the table's own width,
  // so the window sizes itself around it.
  float width = ImGui::GetStyle().ScrollbarSize;
  for (const Column& column : columns) width += column.width + 2 * ImGui::GetStyle().CellPadding.x;
  if (!ImGui::BeginTable("##history", static_cast<int>(std::size(columns)), flags, {width, list_height}))
    return;
  ImGui::TableSetupScrollFreeze(0, 1);
  int id = 0;
  for (const Column& column : columns) {
    ImGui::PushID(id++);
    ImGui::TableSetupColumn(column.title, ImGuiTableColumnFlags_WidthFixed, column.width);
    ImGui::PopID();
  }
  ImGui::TableHeadersRow();

  const std::vector<std::string>& txids = *table->txids;
  std::optional<Rect> first_txid;
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(table->lines.size()), pt(ROW_HEIGHT));
  while (clipper.Step()) {
    for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
      const HistoryLine& line = table->lines[static_cast<std::size_t>(row)];
      ImGui::TableNextRow(ImGuiTableRowFlags_None, pt(ROW_HEIGHT));
      ImGui::TableNextColumn();
      cell_text(tr(language, direction_text(line.direction)),
                line.direction == chain::Direction::Received ? COLOR_RECEIVED : THEME_LABEL_TEXT);
      ImGui::TableNextColumn();
      cell_text(line.net);
      ImGui::TableNextColumn();
      cell_text(line.fee);
      ImGui::TableNextColumn();
      cell_text(line.pending ? pending : line.confirmations, line.pending ? COLOR_STATUS : THEME_LABEL_TEXT);
      ImGui::TableNextColumn();
      cell_text(line.date);
      ImGui::TableNextColumn();
      cell_text(line.short_txid);
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", txids[static_cast<std::size_t>(row)].c_str());
      if (!first_txid) {
        // Where row 0's id would be: every row's full id is registered from it.
        first_txid = last_item_rect();
        first_txid->y -= static_cast<float>(row) * pt(ROW_HEIGHT);
      }
      ImGui::TableNextColumn();
      ImGui::PushID(row);
      if (custom_button(copy, {0, COPY_BUTTON_HEIGHT}, {.fill = STYLED_NORMAL_FILL, .text_size = 12})) {
        ImGui::SetClipboardText(txids[static_cast<std::size_t>(row)].c_str());
        app.status = tr(language, texts::STATUS_TXID_COPIED);
      }
      ImGui::TableNextColumn();
      // Not while a payment is under way: the wallet is with its worker.
      if (line.can_speed_up &&
          custom_button(speed_up, {0, COPY_BUTTON_HEIGHT},
                        {.fill = STYLED_ACCENT_FILL, .text_size = 12, .enabled = !app.send_job})) {
        if (auto txid = bitcoin::txid_from_hex(txids[static_cast<std::size_t>(row)]))
          open_speed_up_window(app, *txid);
      }
      ImGui::PopID();
    }
  }
  ImGui::EndTable();
  if (first_txid) register_list_labels({table->txids, *first_txid, pt(ROW_HEIGHT)});
}

}  // namespace

void draw_history_window(WalletApp& app, bool* open) {
  if (!app.open_wallet) {
    *open = false;
    return;
  }
  begin_dialog(app.language, texts::HISTORY_TITLE, HISTORY_WINDOW_ID, open);
  draw_history_list(app);
  ImGui::End();
}

}  // namespace app
