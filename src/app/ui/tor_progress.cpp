/*
 * Draws the bootstrap line and bar, and predicts their height with the same text, gaps and font
 * size. The header can therefore reserve room before drawing, as long as both functions get the
 * same language, status and width. A change to the layout in one must be repeated in the other.
 */
#include "app/ui/tor_progress.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "app/automation/widget_registry.h"
#include "app/ui/fonts.h"
#include "app/ui/widgets.h"

namespace app {

std::string tor_progress_text(Language language, const tor::BootstrapStatus& status) {
  // Capped, so a reported 120 reads as 100%.
  const unsigned percent = std::min<unsigned>(status.progress, tor::BOOTSTRAP_COMPLETE);
  std::string text = std::string(tr(language, texts::TOR_BOOTSTRAP)) + " " + std::to_string(percent) + "%";
  if (!status.tag.empty()) text += texts::SEPARATOR_DOT + status.tag;
  return text;
}

namespace {

constexpr float TEXT_SIZE = 13;
constexpr float GAP_ABOVE = 4;
constexpr float GAP_BELOW_TEXT = 3;

}  // namespace

float tor_progress_height(Language language, const tor::BootstrapStatus& status, float width) {
  // CalcTextSize measures with the current font, so this one must stay in scope until the text is
  // measured.
  ScopedFont font(TEXT_SIZE);
  const float text_height =
      ImGui::CalcTextSize(tor_progress_text(language, status).c_str(), nullptr, false, pt(width)).y;
  return vspace_height(GAP_ABOVE) + text_height + vspace_height(GAP_BELOW_TEXT) + pt(TOR_PROGRESS_BAR_HEIGHT);
}

void draw_tor_progress(Language language, const tor::BootstrapStatus& status, float width) {
  vspace(GAP_ABOVE);
  label(tor_progress_text(language, status), TEXT_SIZE, COLOR_CAPTION, width);
  vspace(GAP_BELOW_TEXT);
  // Draw list calls do not advance the layout; this empty item claims the bar's space and supplies
  // its rectangle.
  ImGui::Dummy({pt(width), pt(TOR_PROGRESS_BAR_HEIGHT)});
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  // The minimum is taken as a float, so the division keeps its fraction: 45 gives 0.45, which
  // fills 90 pixels of a 200-pixel bar.
  const float fraction = std::min<float>(status.progress, tor::BOOTSTRAP_COMPLETE) / tor::BOOTSTRAP_COMPLETE;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const float rounding = pt(TOR_PROGRESS_BAR_HEIGHT) / 2;
  draw->AddRectFilled(min, max, COLOR_DARK_BUTTON, rounding);
  if (fraction > 0) {
    draw->AddRectFilled(min, {min.x + (max.x - min.x) * fraction, max.y}, MAIN_BUTTON_OUTLINE, rounding);
  }
  // The registry holds the filled part, so tests can read how far it goes.
  register_widget(WidgetKind::Image, "tor_progress_bar", last_item_rect());
  // Registered at zero progress too, with a width of 0, although nothing is drawn then.
  register_widget(WidgetKind::Image, "tor_progress_fill",
                  {min.x, min.y, (max.x - min.x) * fraction, max.y - min.y});
}

}  // namespace app
