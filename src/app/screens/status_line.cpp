// The header's status line; see status_line.h.
#include "app/screens/status_line.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/automation/widget_registry.h"
#include "app/ui/fonts.h"
#include "app/ui/text_fit.h"
#include "app/ui/widgets.h"

namespace app {
namespace {

constexpr float TOOLTIP_TEXT_SIZE = 13;
constexpr float TOOLTIP_WIDTH = 520;
// A tooltip holds this many lines of the whole text; the window holds all.
constexpr int TOOLTIP_MAX_LINES = 12;

// The hint and, when the line hides some of it, the start of the whole text.
void draw_tooltip(const WalletApp& app, bool line_shows_all) {
  ImGui::BeginTooltip();
  if (!line_shows_all) {
    ScopedFont font(TOOLTIP_TEXT_SIZE);
    const FittedText whole =
        fit_lines(*ImGui::GetFont(), whole_status(app), pt(TOOLTIP_WIDTH), TOOLTIP_MAX_LINES);
    for (const std::string& line : whole.lines)
      ImGui::TextUnformatted(line.c_str(), line.c_str() + line.size());
    ImGui::Spacing();
  }
  label(tr(app.language, texts::STATUS_DETAILS_HINT), TOOLTIP_TEXT_SIZE, COLOR_MUTED);
  ImGui::EndTooltip();
}

}  // namespace

void draw_status_line(WalletApp& app, float width, float height) {
  const ImVec2 start = ImGui::GetCursorScreenPos();
  FittedText fitted;
  float text_width = 0;
  {
    ScopedFont font(STATUS_TEXT_SIZE);
    const float line_height = ImGui::GetTextLineHeight();
    const int max_lines = static_cast<int>(std::floor(height / std::max(line_height, 1.0f)));
    fitted = fit_lines(*ImGui::GetFont(), app.status, pt(width), max_lines);
    ImGui::PushStyleColor(ImGuiCol_Text, COLOR_STATUS);
    for (const std::string& line : fitted.lines) {
      ImGui::TextUnformatted(line.c_str(), line.c_str() + line.size());
      text_width = std::max(text_width, ImGui::GetItemRectSize().x);
    }
    ImGui::PopStyleColor();
    if (fitted.lines.empty()) ImGui::Dummy({0, line_height});
  }
  const ImVec2 after = ImGui::GetCursorScreenPos();
  const Rect block{start.x, start.y, text_width, after.y - start.y};
  register_text(fitted.shown, block);
  if (app.status.empty()) return;

  // Over the text, without a place of its own in the layout.
  ImGui::SetCursorScreenPos(start);
  const bool clicked = ImGui::InvisibleButton("##status_line", {std::max(block.width, 1.0f), block.height});
  const bool hovered = ImGui::IsItemHovered();
  ImGui::SetCursorScreenPos(after);
  register_widget(WidgetKind::Button, "status_line", block);
  if (hovered) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    draw_tooltip(app, !fitted.cut && whole_status(app) == app.status);
  }
  if (clicked) {
    app.status_details_text = whole_status(app);
    app.status_details_open = true;
  }
}

}  // namespace app
