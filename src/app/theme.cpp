// Builds the window's theme from Dear ImGui's dark style.
#include "app/theme.h"

namespace app {

// Starts from ImGui's dark colours and overwrites chosen slots, converting packed ImU32 values to
// the float vectors a style stores; slots not set here keep their dark value.
ImGuiStyle make_theme() {
  ImGuiStyle style;
  ImGui::StyleColorsDark(&style);
  auto set = [&style](ImGuiCol slot, ImU32 colour) { style.Colors[slot] = ImGui::ColorConvertU32ToFloat4(colour); };
  set(ImGuiCol_Text, THEME_LABEL_TEXT);
  set(ImGuiCol_CheckMark, THEME_WIDGET_TEXT);
  set(ImGuiCol_Button, THEME_WIDGET_FILL);
  set(ImGuiCol_ButtonHovered, THEME_WIDGET_HOVERED_FILL);
  set(ImGuiCol_HeaderHovered, THEME_WIDGET_HOVERED_FILL);
  set(ImGuiCol_FrameBg, THEME_FIELD_BACKGROUND);
  set(ImGuiCol_WindowBg, THEME_WINDOW_FILL);
  set(ImGuiCol_PopupBg, THEME_WINDOW_FILL);
  set(ImGuiCol_ChildBg, THEME_PANEL_FILL);
  return style;
}

// Replaces the whole current style, sizes included; needs an existing ImGui context.
void apply_theme() { ImGui::GetStyle() = make_theme(); }

}  // namespace app
