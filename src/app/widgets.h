// The widget helpers every screen draws with, and the per-frame registry of
// what they drew.
//
// Each helper records its visible label and on-screen rectangle, so the
// headless tests can find "the button reading SUPPORT" and click it. Sizes are
// in logical points (scaled by pt()).
#pragma once

#include <imgui.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/layout.h"
#include "app/theme.h"

namespace app {

enum class WidgetKind { Button, Label, TextField, CheckBox, Window, Image };

struct WidgetRecord {
  WidgetKind kind;
  std::string label;
  Rect rect;
  bool enabled = true;
  // For a secret shown on screen: the SHA-256 of its text in hex, so tests can
  // tell which secret is drawn while the registry (and any dump of it) never
  // holds the text itself. Empty for every other widget.
  std::string secret_digest = {};
  // A text field that has the keyboard (being edited) this frame.
  bool editing = false;
};

// Starts a new frame's registry (update_frame calls it first).
void clear_widget_registry();

// What the current (or last finished) frame drew, in drawing order.
const std::vector<WidgetRecord>& widget_registry();

// A hash of the registry (kinds, labels, rectangles, states): two frames with
// the same fingerprint showed the same controls in the same places.
std::size_t widget_registry_fingerprint();

// A long list drawn clipped (only its visible rows are drawn) still names
// every row: row i's label is (*labels)[i], its rectangle `first` moved down
// by i × `row_height`, so a row scrolled out of view lies outside the list's
// visible part. The labels are shared, not copied, so a list of thousands
// costs one record per frame.
struct ListLabels {
  std::shared_ptr<const std::vector<std::string>> labels;
  Rect first;
  float row_height = 0;
};

// Adds a clipped list's labels to this frame's registry.
void register_list_labels(ListLabels list);

// The lists registered this frame, in drawing order.
const std::vector<ListLabels>& list_label_registry();

// Adds a record; for widgets drawn without the helpers below. A text field
// is registered right after its item, so it can note whether it is editing.
void register_widget(WidgetKind kind, std::string_view label, Rect rect, bool enabled = true);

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

// Records a secret drawn some other way (for example word by word) the way
// secret_label does: `name`, `rect` and the digest of `text`.
void register_secret(const char* name, std::string_view text, Rect rect);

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
