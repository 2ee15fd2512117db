// The style installed at start: no colour of Dear ImGui's dark theme is left,
// nothing is the toolkit's blue, and every colour comes from the palette.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>

#include "app/ui/theme.h"
#include "ui_harness.h"

namespace app {
namespace {

using testing::UiHarness;

// Compares red, green and blue and ignores alpha, so a palette colour used with another opacity
// still matches. The tolerance is half of one 8-bit step: 180 matches 180 but not 181.
bool same_rgb(const ImVec4& a, ImU32 b) {
  const ImVec4 c = ImGui::ColorConvertU32ToFloat4(b);
  auto near = [](float x, float y) { return std::abs(x - y) < 0.5f / 255; };
  return near(a.x, c.x) && near(a.y, c.y) && near(a.z, c.z);
}

TEST(Theme, NoColourInUseIsTheDarkThemesOwn) {
  UiHarness ui;
  ImGuiStyle dark;
  // Fills the separate style object, so the app's installed style stays as it is.
  ImGui::StyleColorsDark(&dark);
  const ImGuiStyle& style = ImGui::GetStyle();
  // Goes through every colour slot of the toolkit, so a slot the theme leaves at the dark default
  // fails here under its own name.
  for (int slot = 0; slot < ImGuiCol_COUNT; ++slot) {
    const ImVec4 a = style.Colors[slot];
    const ImVec4 b = dark.Colors[slot];
    // The comparison is exact over all four components, so a different alpha alone is enough to
    // count as changed.
    EXPECT_FALSE(a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w) << ImGui::GetStyleColorName(slot);
  }
}

TEST(Theme, EveryColourComesFromThePaletteAndNoneIsBlue) {
  UiHarness ui;
  // A colour that the theme starts to use has to be added to this list too, or the slot that uses
  // it fails.
  const std::array palette{COLOR_ACCENT,
                           COLOR_DARK_BUTTON,
                           COLOR_BOX,
                           COLOR_STATUS,
                           COLOR_MUTED,
                           COLOR_FIELD_LABEL,
                           COLOR_NOTE,
                           COLOR_CAPTION,
                           COLOR_DIM,
                           COLOR_WHITE,
                           MAIN_BUTTON_FILL,
                           MAIN_BUTTON_OUTLINE,
                           THEME_LABEL_TEXT,
                           THEME_WIDGET_FILL,
                           THEME_WIDGET_HOVERED_FILL,
                           THEME_FIELD_BACKGROUND,
                           THEME_WINDOW_FILL,
                           THEME_PANEL_FILL};
  const ImGuiStyle& style = ImGui::GetStyle();
  for (int slot = 0; slot < ImGuiCol_COUNT; ++slot) {
    const ImVec4 colour = style.Colors[slot];
    EXPECT_TRUE(std::ranges::any_of(palette, [&](ImU32 p) { return same_rgb(colour, p); }))
        << ImGui::GetStyleColorName(slot);
    // The dark theme's blue has blue well above red and green.
    EXPECT_LE(colour.z, std::max(colour.x, colour.y) + 0.05f) << ImGui::GetStyleColorName(slot);
  }
}

// The custom buttons keep their (180,180,180) outline under the mouse.
TEST(Theme, HoveredCustomButtonKeepsItsOutline) {
  UiHarness ui;
  const std::optional<WidgetRecord> button = ui.find("ПОДДЕРЖАТЬ");
  ASSERT_TRUE(button);
  // Puts the pointer on the button's centre. The frames that follow draw the hovered state, and
  // the draw data read below belongs to the last of them.
  ImGui::GetIO().MousePos = {button->rect.x + button->rect.width / 2,
                             button->rect.y + button->rect.height / 2};
  ui.frame();
  ui.frame();
  int outline = 0;
  int white_edge = 0;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int list = 0; list < data->CmdListsCount; ++list) {
    for (const ImDrawVert& vertex : data->CmdLists[list]->VtxBuffer) {
      // Widened by one pixel on each side, because the vertices of an outline can lie slightly
      // outside the button's rectangle.
      const bool inside =
          vertex.pos.x >= button->rect.x - 1 && vertex.pos.x <= button->rect.x + button->rect.width + 1 &&
          vertex.pos.y >= button->rect.y - 1 && vertex.pos.y <= button->rect.y + button->rect.height + 1;
      if (!inside) continue;
      // Vertices on the button's edge belong to the outline.
      const bool on_edge = std::abs(vertex.pos.x - button->rect.x) < 1.5f ||
                           std::abs(vertex.pos.x - button->rect.x - button->rect.width) < 1.5f;
      if (vertex.col == COLOR_CAPTION) ++outline;
      if (on_edge && vertex.col == COLOR_WHITE) ++white_edge;
    }
  }
  // Needed beside the zero check below, which would also pass if no vertex of the button had been
  // found.
  EXPECT_GT(outline, 0);
  EXPECT_EQ(white_edge, 0);
}

}  // namespace
}  // namespace app
