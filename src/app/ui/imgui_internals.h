// What the interface takes from Dear ImGui's internal API (imgui_internal.h of
// version 1.86), each piece behind a small function: the internals change
// between versions without notice, and a new version is then met in this one
// file.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>

struct ImGuiWindow;

namespace app::imgui_internals {

// The end of the part of `text` that is shown: before any "##".
const char* rendered_text_end(const char* text);

// The keyboard focus frame around the item `id` from `min` to `max`, when
// that item has the keyboard focus.
void draw_focus_frame(ImVec2 min, ImVec2 max, ImGuiID id);

// A rectangle in screen pixels, as Dear ImGui keeps it.
struct Corners {
  ImVec2 min;
  ImVec2 max;
};

// The title bar of the window being drawn.
Corners title_bar();

// Of the windows named in `names`, the one in front among those shown on the
// last frame; nothing when none of them was.
std::optional<std::size_t> front_window(std::span<const std::string> names);

// The id of the item drawn last.
ImGuiID last_item();

// The item that has the mouse or keyboard (being clicked or edited), 0 for
// none; and letting go of it.
ImGuiID active_item();
void clear_active_item();

// The text field whose text the editor holds copies of, 0 for none; and
// wiping those copies (its wide and UTF-8 buffers, the text at activation,
// the undo history).
ImGuiID text_edit_owner();
void wipe_text_edit_state();

// After the field just drawn was activated from the keyboard: its caret at
// the end of the text, nothing selected.
bool activated_by_mouse();
void place_caret_at_end(ImGuiID field);

// The item that Enter pressed this frame while it had the keyboard focus, 0
// for none.
ImGuiID pressed_by_enter();

// The window with the keyboard focus, and the floating window `window`
// belongs to; whether a window stays behind the others when it gets the
// focus (the main window's two boxes).
ImGuiWindow* focused_window();
ImGuiWindow* root_window_of(ImGuiWindow* window);
bool stays_behind(ImGuiWindow* window);

// Where the keyboard can go: an item as the navigation keeps it.
struct NavTarget {
  ImGuiID id = 0;
  ImGuiWindow* window = nullptr;
  ImGuiID focus_scope = 0;
  ImVec2 min;
  ImVec2 max;
};

// The item just drawn, as a place for the keyboard focus.
NavTarget last_item_target();

// Moves the keyboard focus to `target`. A text field is entered for editing
// on the next frame, as Dear ImGui's own tabbing does; any other item shows
// the focus frame, and Space or Enter presses it.
void focus(const NavTarget& target, bool text_field);

// Withdraws Dear ImGui's own answer to Tab this frame, when it has one.
void cancel_tab_move();

}  // namespace app::imgui_internals
