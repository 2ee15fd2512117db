// Tab order, keyboard entry into fields and Enter on buttons, over Dear
// ImGui's navigation state (imgui_internals.h).
#include "app/ui/keyboard.h"

#include <vector>

#include "app/ui/imgui_internals.h"

namespace app {
namespace {

struct TabStop {
  imgui_internals::NavTarget target;
  bool text_field = false;
};

struct KeyboardState {
  std::vector<TabStop> stops;
  bool focus_next_requested = false;
  // The stop the user last worked with: clicked, edited, or reached by Tab.
  // Dear ImGui also puts an invisible focus on a window's first item when the
  // window appears; that one does not count as a place to go on from.
  ImGuiID last_stop = 0;
};

KeyboardState& state() {
  static KeyboardState keyboard;
  return keyboard;
}

// The two boxes of the main window stay behind the dialogs; together they are
// one group of the tab order, each dialog another.
ImGuiWindow* group_of(ImGuiWindow* window) {
  if (window == nullptr) return nullptr;
  ImGuiWindow* root = imgui_internals::root_window_of(window);
  return imgui_internals::stays_behind(root) ? nullptr : root;
}

}  // namespace

void enable_keyboard_navigation() {
  ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  state() = {};  // nothing of another context's tab order applies here
}

bool key_pressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

void begin_keyboard_frame() {
  state().stops.clear();
  state().focus_next_requested = false;
  imgui_internals::cancel_tab_move();
}

void request_focus_next() { state().focus_next_requested = true; }

void register_tab_stop(bool text_field) {
  state().stops.push_back({imgui_internals::last_item_target(), text_field});
}

void end_keyboard_frame() {
  const ImGuiIO& io = ImGui::GetIO();
  const ImGuiID active = imgui_internals::active_item();
  for (const TabStop& stop : state().stops) {
    if (active != 0 && stop.target.id == active) state().last_stop = stop.target.id;
  }
  const bool tab = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Tab), true) && !io.KeyCtrl && !io.KeyAlt;
  if (!tab && !state().focus_next_requested) return;
  const bool backwards = tab && io.KeyShift;

  // The stops of the focused group, in drawing (reading) order.
  ImGuiWindow* group = group_of(imgui_internals::focused_window());
  std::vector<const TabStop*> stops;
  for (const TabStop& stop : state().stops) {
    if (group_of(stop.target.window) == group) stops.push_back(&stop);
  }
  if (stops.empty() && group != nullptr) {
    // A dialog without stops: the main window's group.
    for (const TabStop& stop : state().stops) {
      if (group_of(stop.target.window) == nullptr) stops.push_back(&stop);
    }
  }
  if (stops.empty()) return;

  const ImGuiID current = active != 0 ? active : state().last_stop;
  int index = -1;
  for (int i = 0; i < static_cast<int>(stops.size()); ++i) {
    if (stops[i]->target.id == current) index = i;
  }
  const int count = static_cast<int>(stops.size());
  int next = 0;
  if (index < 0) {
    next = backwards ? count - 1 : 0;
  } else {
    next = (index + (backwards ? count - 1 : 1)) % count;
  }
  imgui_internals::focus(stops[next]->target, stops[next]->text_field);
  state().last_stop = stops[next]->target.id;
}

void keep_text_unselected_on_keyboard_entry() {
  if (!ImGui::IsItemActivated() || imgui_internals::activated_by_mouse()) return;
  imgui_internals::place_caret_at_end(imgui_internals::last_item());
}

bool enter_pressed_on_last_item() {
  const ImGuiID pressed = imgui_internals::pressed_by_enter();
  return pressed != 0 && pressed == imgui_internals::last_item();
}

}  // namespace app
