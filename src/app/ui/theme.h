// The look of the window: the named palette colours and the theme installed
// on the GUI context at start (the dark theme with nine colour overrides).
#pragma once

#include <imgui.h>

namespace app {

// Opaque RGB colour, or translucent with an explicit alpha.
constexpr ImU32 rgb(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }

inline constexpr ImU32 COLOR_ACCENT = rgb(110, 40, 18);
inline constexpr ImU32 COLOR_DARK_BUTTON = rgb(18, 20, 24);
inline constexpr ImU32 COLOR_BOX = rgb(5, 6, 8);
inline constexpr ImU32 COLOR_STATUS = rgb(244, 211, 158);
inline constexpr ImU32 COLOR_MUTED = rgb(190, 190, 190);
inline constexpr ImU32 COLOR_FIELD_LABEL = rgb(220, 220, 220);
inline constexpr ImU32 COLOR_NOTE = rgb(170, 170, 170);
inline constexpr ImU32 COLOR_CAPTION = rgb(180, 180, 180);
inline constexpr ImU32 COLOR_DIM = rgb(150, 150, 150);
inline constexpr ImU32 COLOR_WHITE = rgb(255, 255, 255);
inline constexpr ImU32 MAIN_BUTTON_FILL = rgb(104, 39, 19);
inline constexpr ImU32 MAIN_BUTTON_OUTLINE = rgb(202, 153, 118);
inline constexpr ImU32 BUTTON_OUTLINE = COLOR_CAPTION;

// The theme's colour roles and where they live in Dear ImGui's style:
//   labels and other non-interactive text   (225,225,225)  ImGuiCol_Text
//   text of idle/hovered/pressed widgets     (255,255,255)  THEME_WIDGET_TEXT, pushed as
//                                                           ImGuiCol_Text by the widget helpers;
//                                                           also ImGuiCol_CheckMark
//   main fill of idle widgets                (26,29,34)     ImGuiCol_Button
//   main fill of hovered widgets             (82,35,20)     ImGuiCol_ButtonHovered, ImGuiCol_HeaderHovered
//   text fields and check boxes (darkest)    (18,20,24)     ImGuiCol_FrameBg
//   floating windows (dialogs)               (8,9,12)       ImGuiCol_WindowBg, ImGuiCol_PopupBg
//   panels                                   (5,6,8)        ImGuiCol_ChildBg
// Dear ImGui has a single text colour, so the white of interactive widgets is
// pushed around them rather than stored in the style.
//
// Every other slot of the style is filled from the same palette too (see
// make_theme), so no stock blue of the dark theme shows anywhere: title bars,
// hovered and active fields, pressed buttons, scrollbars, selections,
// separators and the keyboard focus frame.
inline constexpr ImU32 THEME_LABEL_TEXT = rgb(225, 225, 225);
inline constexpr ImU32 THEME_WIDGET_TEXT = rgb(255, 255, 255);
inline constexpr ImU32 THEME_WIDGET_FILL = rgb(26, 29, 34);
inline constexpr ImU32 THEME_WIDGET_HOVERED_FILL = rgb(82, 35, 20);
inline constexpr ImU32 THEME_FIELD_BACKGROUND = rgb(18, 20, 24);
inline constexpr ImU32 THEME_WINDOW_FILL = rgb(8, 9, 12);
inline constexpr ImU32 THEME_PANEL_FILL = rgb(5, 6, 8);

// The dark theme with the overrides above.
ImGuiStyle make_theme();

// Installs make_theme() on the current GUI context.
void apply_theme();

}  // namespace app
