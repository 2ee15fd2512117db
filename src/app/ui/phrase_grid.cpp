/*
 * Draws a space-separated phrase as a grid of numbered words in a single pass over the text. Each
 * word is found as a pair of offsets, placed in its column and painted after its dim number. The
 * whole grid is one ImGui group, so the rectangle read after EndGroup() covers all of it and is
 * the one registered with the phrase.
 */
#include "app/ui/phrase_grid.h"

#include <string>

#include "app/automation/widget_registry.h"
#include "app/ui/fonts.h"
#include "app/ui/theme.h"
#include "app/ui/widgets.h"

namespace app {

void numbered_phrase(const char* name, std::string_view phrase, float size, ImU32 colour, float width,
                     int min_rows) {
  ScopedFont font(size);
  const float column_width = pt(width) / PHRASE_GRID_COLUMNS;
  // Room for "24." before each word, so the words of a column line up.
  const float word_offset = ImGui::CalcTextSize("24. ").x;
  ImGui::BeginGroup();
  const float left = ImGui::GetCursorPosX();
  int index = 0;
  std::size_t start = 0;
  while (start < phrase.size()) {
    std::size_t end = phrase.find(' ', start);
    if (end == std::string_view::npos) end = phrase.size();
    // Leading or doubled spaces give an empty word, which takes neither a number nor a cell.
    if (end > start) {
      const float cell = left + column_width * static_cast<float>(index % PHRASE_GRID_COLUMNS);
      if (index % PHRASE_GRID_COLUMNS != 0) ImGui::SameLine(cell);
      ++index;
      const std::string number = std::to_string(index) + ".";
      ImGui::PushStyleColor(ImGuiCol_Text, COLOR_DIM);
      ImGui::TextUnformatted(number.c_str());
      ImGui::PopStyleColor();
      register_widget(WidgetKind::Label, number, last_item_rect());
      ImGui::SameLine(cell + word_offset);
      // Drawn straight from the caller's wiped buffer: no copy of the word.
      ImGui::PushStyleColor(ImGuiCol_Text, colour);
      ImGui::TextUnformatted(phrase.data() + start, phrase.data() + end);
      ImGui::PopStyleColor();
    }
    start = end + 1;
  }
  // Rounds up: 5 words give (5 + 3) / 4 = 2 rows.
  const int rows = (index + PHRASE_GRID_COLUMNS - 1) / PHRASE_GRID_COLUMNS;
  if (rows < min_rows) {
    const float row = ImGui::GetTextLineHeightWithSpacing();
    // ImGui puts one ItemSpacing.y between the last row and this filler, so the filler is that
    // much shorter and the total equals min_rows drawn rows.
    ImGui::Dummy({pt(width), row * static_cast<float>(min_rows - rows) - ImGui::GetStyle().ItemSpacing.y});
  } else if (index == 0) {
    ImGui::Dummy({pt(width), 0});
  }
  ImGui::EndGroup();
  register_secret(name, phrase, last_item_rect());
}

}  // namespace app
