// Builds the window's theme from Dear ImGui's dark style.
#include "app/ui/theme.h"

namespace app {

// Works on a local style, so the GUI context is untouched until apply_theme installs the result.
// Sizes, paddings and roundings keep the defaults of a new ImGuiStyle; just the colours are
// replaced. Each slot is set once below, so the order of the set calls does not matter.
ImGuiStyle make_theme() {
  ImGuiStyle style;
  // Has to come before the set calls, because it writes the whole colour table and would undo
  // them. Passing &style matters too: without an argument Dear ImGui would recolour the current
  // context's style instead.
  ImGui::StyleColorsDark(&style);
  // `colour` from the palette, optionally made translucent.
  auto set = [&style](ImGuiCol slot, ImU32 colour, float alpha = 1.0f) {
    // Unpacks the 8-bit channels to floats from 0 to 1: COLOR_ACCENT (110, 40, 18) becomes about
    // (0.43, 0.16, 0.07) with alpha 1.
    ImVec4 value = ImGui::ColorConvertU32ToFloat4(colour);
    // Scales the colour's own alpha rather than replacing it. The palette colours used here are
    // opaque, so the 0.35 given for the border ends up as its alpha.
    value.w *= alpha;
    style.Colors[slot] = value;
  };
  // The nine roles of the theme.
  set(ImGuiCol_Text, THEME_LABEL_TEXT);
  set(ImGuiCol_CheckMark, THEME_WIDGET_TEXT);
  set(ImGuiCol_Button, THEME_WIDGET_FILL);
  set(ImGuiCol_ButtonHovered, THEME_WIDGET_HOVERED_FILL);
  set(ImGuiCol_HeaderHovered, THEME_WIDGET_HOVERED_FILL);
  set(ImGuiCol_FrameBg, THEME_FIELD_BACKGROUND);
  set(ImGuiCol_WindowBg, THEME_WINDOW_FILL);
  set(ImGuiCol_PopupBg, THEME_WINDOW_FILL);
  set(ImGuiCol_ChildBg, THEME_PANEL_FILL);

  // Everything else from the same palette, so none of the dark theme's blue
  // or blue-grey is left. Copper marks what is pressed, active or focused;
  // the greys of the palette mark what is quiet.
  set(ImGuiCol_TextDisabled, COLOR_DIM);
  set(ImGuiCol_Border, MAIN_BUTTON_OUTLINE, 0.35f);
  set(ImGuiCol_BorderShadow, COLOR_BOX, 0.6f);
  set(ImGuiCol_FrameBgHovered, THEME_WIDGET_HOVERED_FILL, 0.55f);
  set(ImGuiCol_FrameBgActive, COLOR_ACCENT, 0.7f);
  set(ImGuiCol_TitleBg, THEME_WIDGET_FILL);
  set(ImGuiCol_TitleBgActive, COLOR_ACCENT);
  set(ImGuiCol_TitleBgCollapsed, THEME_WIDGET_FILL, 0.6f);
  set(ImGuiCol_MenuBarBg, COLOR_DARK_BUTTON);
  set(ImGuiCol_ScrollbarBg, COLOR_BOX, 0.55f);
  set(ImGuiCol_ScrollbarGrab, THEME_WIDGET_HOVERED_FILL);
  set(ImGuiCol_ScrollbarGrabHovered, COLOR_ACCENT);
  set(ImGuiCol_ScrollbarGrabActive, MAIN_BUTTON_OUTLINE);
  set(ImGuiCol_SliderGrab, COLOR_ACCENT);
  set(ImGuiCol_SliderGrabActive, MAIN_BUTTON_OUTLINE);
  set(ImGuiCol_ButtonActive, COLOR_ACCENT);
  set(ImGuiCol_Header, COLOR_ACCENT, 0.45f);
  set(ImGuiCol_HeaderActive, COLOR_ACCENT);
  set(ImGuiCol_Separator, COLOR_CAPTION, 0.4f);
  set(ImGuiCol_SeparatorHovered, MAIN_BUTTON_OUTLINE, 0.78f);
  set(ImGuiCol_SeparatorActive, MAIN_BUTTON_OUTLINE);
  set(ImGuiCol_ResizeGrip, COLOR_ACCENT, 0.2f);
  set(ImGuiCol_ResizeGripHovered, COLOR_ACCENT, 0.67f);
  set(ImGuiCol_ResizeGripActive, MAIN_BUTTON_OUTLINE, 0.95f);
  set(ImGuiCol_Tab, COLOR_DARK_BUTTON);
  set(ImGuiCol_TabHovered, THEME_WIDGET_HOVERED_FILL);
  set(ImGuiCol_TabActive, COLOR_ACCENT);
  set(ImGuiCol_TabUnfocused, COLOR_DARK_BUTTON, 0.8f);
  set(ImGuiCol_TabUnfocusedActive, MAIN_BUTTON_FILL);
  set(ImGuiCol_PlotLines, COLOR_MUTED);
  set(ImGuiCol_PlotLinesHovered, COLOR_STATUS);
  set(ImGuiCol_PlotHistogram, MAIN_BUTTON_OUTLINE);
  set(ImGuiCol_PlotHistogramHovered, COLOR_STATUS);
  set(ImGuiCol_TableHeaderBg, THEME_WIDGET_FILL);
  set(ImGuiCol_TableBorderStrong, THEME_WIDGET_HOVERED_FILL);
  set(ImGuiCol_TableBorderLight, THEME_WIDGET_FILL);
  set(ImGuiCol_TableRowBg, COLOR_BOX, 0.3f);
  set(ImGuiCol_TableRowBgAlt, THEME_WIDGET_FILL, 0.4f);
  set(ImGuiCol_TextSelectedBg, MAIN_BUTTON_OUTLINE, 0.4f);
  set(ImGuiCol_DragDropTarget, COLOR_STATUS, 0.9f);
  set(ImGuiCol_NavHighlight, MAIN_BUTTON_OUTLINE);
  set(ImGuiCol_NavWindowingHighlight, COLOR_STATUS, 0.7f);
  set(ImGuiCol_NavWindowingDimBg, COLOR_BOX, 0.5f);
  set(ImGuiCol_ModalWindowDimBg, COLOR_BOX, 0.6f);
  return style;
}

// Overwrites the entire style, not just its colours, so any size or scale changes made to the
// context's style beforehand are lost and must be applied afterwards. A current context has to
// exist already.
void apply_theme() { ImGui::GetStyle() = make_theme(); }

}  // namespace app
