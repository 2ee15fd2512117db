// The widget helpers every screen draws with. Each records what it drew in
// the widget registry (automation/widget_registry.h), its visible label and
// on-screen rectangle. Sizes are in logical points (scaled by pt()).
#pragma once

#include <imgui.h>

#include <string>
#include <string_view>

#include "app/ui/layout.h"
#include "app/ui/theme.h"

namespace app {

// The rectangle of the item Dear ImGui drew last.
Rect last_item_rect();

struct ButtonStyle {
  ImU32 fill = COLOR_DARK_BUTTON;
  ImU32 outline = BUTTON_OUTLINE;
  float text_size = 14;
  bool enabled = true;
};

// The shared custom button: `fill`, 1-point outline, corner radius 6, white
// centred text. At least `size` points; wider when the text needs it.
// Returns true on the frame it is clicked (never while disabled).
bool custom_button(const char* text, ImVec2 size, const ButtonStyle& style = {});

// The wallet screen's buttons: the shared custom look, at least 30 points
// high, as wide as the text needs; a translucent dark or a translucent accent
// fill. Returns true on the frame it is clicked (never while disabled).
enum class ButtonVariant { Normal, Accent };
inline constexpr ImU32 STYLED_NORMAL_FILL = IM_COL32(12, 14, 18, 205);
inline constexpr ImU32 STYLED_ACCENT_FILL = IM_COL32(110, 40, 18, 210);
bool styled_button(const char* text, ButtonVariant variant, bool enabled = true);

// A plain themed button (theme fills, white text). Returns true when clicked.
bool plain_button(const char* text, bool enabled = true, ImVec2 size = {0, 0});

// A line of text of `size` points in `colour`; wraps at `wrap_width` points
// when that is positive.
void label(std::string_view text, float size, ImU32 colour, float wrap_width = 0);

// A label showing a secret (the recovery phrase). Drawn like label(); the
// registry gets `name` and the digest of the text instead of the text.
void secret_label(const char* name, std::string_view text, float size, ImU32 colour, float wrap_width = 0);

// A single-line text field bound to `text`, `width` points wide (0: the
// theme's width) and `height` points high (0: the theme's height). `id` names
// it in the registry and must be unique in its window. Returns true when edited.
bool text_field(const char* id, std::string* text, float width = 0, float height = 0,
                ImGuiInputTextFlags flags = 0);

// A read-only single-line field showing a copy of `value` (selectable, so it
// can be copied from).
void read_only_field(const char* id, std::string_view value, float width = 0, float height = 0);

// A check box with white text bound to `value`. Returns true when toggled.
bool check_box(const char* text, bool* value);

// `points` of vertical space between the previous item and the next one; in
// windows shorter than FULL_GAPS_WINDOW_HEIGHT the gap shrinks in proportion
// (at most to half), so short windows still fit their screens.
void vspace(float points);

// The pixels vspace(`points`) takes in the current window height.
float vspace_height(float points);

// Puts the next item on the same row, `points` after the previous one.
void same_row(float points);

// RAII font push for a size in points.
class ScopedFont {
 public:
  explicit ScopedFont(float size);
  ~ScopedFont();
  ScopedFont(const ScopedFont&) = delete;
  ScopedFont& operator=(const ScopedFont&) = delete;
};

}  // namespace app
