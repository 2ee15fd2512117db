// Keyboard use of the interface beyond what Dear ImGui 1.86 does by itself.
//
// Tab and Shift+Tab walk every field, check box and button in reading order
// (the order the screens draw them), within the focused dialog or, outside
// the dialogs, across the header and the main box; Dear ImGui's own tabbing
// knows only text fields. A field reached from the keyboard keeps its text
// unselected, so the next key types instead of erasing everything. Enter, like
// Space, presses the focused button.
#pragma once

#include <imgui.h>

namespace app {

// Turns on Dear ImGui's keyboard navigation for the current context (arrow
// keys, Space and the focus frame) and starts a fresh tab order; create_app
// calls it.
void enable_keyboard_navigation();

// Whether `key` went down this frame (no key repeat).
bool key_pressed(ImGuiKey key);

// Start of update_frame: forgets the previous frame's tab stops and withdraws
// Dear ImGui's own Tab request, which this module answers instead.
void begin_keyboard_frame();

// End of update_frame: on Tab or Shift+Tab, or after request_focus_next(),
// moves the focus to the next or previous stop.
void end_keyboard_frame();

// Moves the focus to the stop after the current one at the end of the frame
// (Enter in a field that is not the last one of its dialog).
void request_focus_next();

// Called by the widget helpers right after drawing an enabled field, check
// box or button: adds it to this frame's tab order.
void register_tab_stop(bool text_field);

// After a text field: if the keyboard has just entered it, drops the
// selection Dear ImGui makes and puts the caret at the end of the text.
void keep_text_unselected_on_keyboard_entry();

// Whether Enter was pressed this frame while the item just drawn had the
// keyboard focus (a button pressed from the keyboard).
bool enter_pressed_on_last_item();

}  // namespace app
