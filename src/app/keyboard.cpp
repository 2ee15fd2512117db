// Tab order, keyboard entry into fields and Enter on buttons, over Dear
// ImGui's navigation state (imgui_internal.h, version 1.86).
#include "app/keyboard.h"

#include <imgui_internal.h>

#include <vector>

namespace app {
namespace {

struct TabStop {
  ImGuiID id = 0;
  ImGuiWindow* window = nullptr;
  ImGuiID focus_scope = 0;
  ImRect rect;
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
  ImGuiWindow* root = window->RootWindow;
  return (root->Flags & ImGuiWindowFlags_NoBringToFrontOnFocus) ? nullptr : root;
}

void focus(const TabStop& stop) {
  ImGuiContext& g = *GImGui;
  ImGui::FocusWindow(stop.window);
  if (g.ActiveId != 0 && g.ActiveId != stop.id) ImGui::ClearActiveID();
  ImGui::SetNavID(stop.id, ImGuiNavLayer_Main, stop.focus_scope, ImGui::WindowRectAbsToRel(stop.window, stop.rect));
  if (stop.text_field) {
    // Entered for editing on the next frame, as Dear ImGui's own tabbing does.
    g.NavNextActivateId = stop.id;
    g.NavNextActivateFlags = ImGuiActivateFlags_PreferInput | ImGuiActivateFlags_TryToPreserveState;
    g.NavDisableHighlight = true;
  } else {
    // Shows the focus frame; Space or Enter presses the item.
    g.NavDisableHighlight = false;
    g.NavDisableMouseHover = true;
  }
}

}  // namespace

void enable_keyboard_navigation() {
  ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  state() = {};  // nothing of another context's tab order applies here
}

bool key_pressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

void begin_keyboard_frame() {
  ImGuiContext& g = *GImGui;
  state().stops.clear();
  state().focus_next_requested = false;
  if (g.NavMoveSubmitted && (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing)) ImGui::NavMoveRequestCancel();
}

void request_focus_next() { state().focus_next_requested = true; }

void register_tab_stop(bool text_field) {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* window = g.CurrentWindow;
  state().stops.push_back({g.LastItemData.ID, window, window->DC.NavFocusScopeIdCurrent, g.LastItemData.NavRect,
                           text_field});
}

void end_keyboard_frame() {
  ImGuiContext& g = *GImGui;
  const ImGuiIO& io = ImGui::GetIO();
  for (const TabStop& stop : state().stops) {
    if (g.ActiveId != 0 && stop.id == g.ActiveId) state().last_stop = stop.id;
  }
  const bool tab = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Tab), true) && !io.KeyCtrl && !io.KeyAlt;
  if (!tab && !state().focus_next_requested) return;
  const bool backwards = tab && io.KeyShift;

  // The stops of the focused group, in drawing (reading) order.
  ImGuiWindow* group = group_of(g.NavWindow);
  std::vector<const TabStop*> stops;
  for (const TabStop& stop : state().stops) {
    if (group_of(stop.window) == group) stops.push_back(&stop);
  }
  if (stops.empty() && group != nullptr) {
    // A dialog without stops: the main window's group.
    for (const TabStop& stop : state().stops) {
      if (group_of(stop.window) == nullptr) stops.push_back(&stop);
    }
  }
  if (stops.empty()) return;

  const ImGuiID current = g.ActiveId != 0 ? g.ActiveId : state().last_stop;
  int index = -1;
  for (int i = 0; i < static_cast<int>(stops.size()); ++i) {
    if (stops[i]->id == current) index = i;
  }
  const int count = static_cast<int>(stops.size());
  int next = 0;
  if (index < 0) {
    next = backwards ? count - 1 : 0;
  } else {
    next = (index + (backwards ? count - 1 : 1)) % count;
  }
  focus(*stops[next]);
  state().last_stop = stops[next]->id;
}

void keep_text_unselected_on_keyboard_entry() {
  ImGuiContext& g = *GImGui;
  if (!ImGui::IsItemActivated() || g.ActiveIdSource == ImGuiInputSource_Mouse) return;
  ImGuiInputTextState& edit = g.InputTextState;
  if (edit.ID != ImGui::GetItemID()) return;
  edit.Stb.cursor = edit.CurLenW;
  edit.ClearSelection();
  edit.SelectedAllMouseLock = false;
}

bool enter_pressed_on_last_item() {
  ImGuiContext& g = *GImGui;
  return g.NavActivateInputId != 0 && g.NavActivateInputId == ImGui::GetItemID();
}

}  // namespace app
