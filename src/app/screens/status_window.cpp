// Status details window; see status_window.h.
#include "app/screens/status_window.h"

#include <imgui.h>

#include <algorithm>

#include "app/ui/dialog.h"
#include "app/ui/fonts.h"
#include "app/ui/widgets.h"

namespace app {
namespace {

constexpr float TEXT_SIZE = 13;
constexpr float TEXT_WIDTH = 520;
// The text's area grows with the text up to what the window leaves it, then
// scrolls; the rest of the height is the title, the button and the margins.
constexpr float TEXT_MIN_HEIGHT = 60;
constexpr float TEXT_MAX_HEIGHT = 360;
constexpr float WINDOW_HEIGHT_AROUND_TEXT = 130;

}  // namespace

void draw_status_details_window(WalletApp& app, bool* open) {
  begin_dialog(app.language, texts::STATUS_DETAILS_TITLE, STATUS_DETAILS_WINDOW_ID, open);
  const std::string& text = app.status_details_text;
  const ImVec2 padding = ImGui::GetStyle().WindowPadding;
  float text_height = 0;
  {
    ScopedFont font(TEXT_SIZE);
    text_height = ImGui::CalcTextSize(text.c_str(), text.c_str() + text.size(), false, pt(TEXT_WIDTH)).y;
  }
  const float window_height = ImGui::GetMainViewport()->Size.y;
  const float most =
      std::clamp(window_height - pt(WINDOW_HEIGHT_AROUND_TEXT), pt(TEXT_MIN_HEIGHT), pt(TEXT_MAX_HEIGHT));
  const float area_width = pt(TEXT_WIDTH) + 2 * padding.x + ImGui::GetStyle().ScrollbarSize;
  ImGui::BeginChild("##status_details_text", {area_width, std::min(text_height + 2 * padding.y, most)}, true);
  label(text, TEXT_SIZE, THEME_LABEL_TEXT, TEXT_WIDTH);
  ImGui::EndChild();
  if (plain_button(tr(app.language, texts::STATUS_DETAILS_COPY))) ImGui::SetClipboardText(text.c_str());
  ImGui::End();
}

}  // namespace app
