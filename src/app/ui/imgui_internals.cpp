// The one file that reads and writes Dear ImGui's internal state.
#include "app/ui/imgui_internals.h"

#include <imgui_internal.h>
#include <sodium.h>

namespace app::imgui_internals {
namespace {

// Clears Capacity rather than Size, since characters of a longer earlier text can remain beyond
// the current end. The memory stays allocated; a vector that never allocated has a null Data and
// is skipped.
template <class T>
void wipe_vector(ImVector<T>& vector) {
  if (vector.Data != nullptr)
    sodium_memzero(vector.Data, static_cast<std::size_t>(vector.Capacity) * sizeof(T));
}

}  // namespace

const char* rendered_text_end(const char* text) { return ImGui::FindRenderedTextEnd(text); }

void draw_focus_frame(ImVec2 min, ImVec2 max, ImGuiID id) { ImGui::RenderNavHighlight(ImRect(min, max), id); }

Corners title_bar() {
  const ImRect bar = ImGui::GetCurrentWindow()->TitleBarRect();
  return {bar.Min, bar.Max};
}

std::optional<std::size_t> front_window(std::span<const std::string> names) {
  // Dear ImGui keeps its windows in display order, the front one last.
  const ImVector<ImGuiWindow*>& windows = GImGui->Windows;
  // Walks from the front window backwards, so the first match is the frontmost; the result is an
  // index into `names`, not into the window list.
  for (int i = windows.Size - 1; i >= 0; --i) {
    if (!windows[i]->WasActive) continue;
    for (std::size_t name = 0; name < names.size(); ++name) {
      if (windows[i] == ImGui::FindWindowByName(names[name].c_str())) return name;
    }
  }
  return std::nullopt;
}

ImGuiID last_item() { return ImGui::GetItemID(); }

ImGuiID active_item() { return GImGui->ActiveId; }

void clear_active_item() { ImGui::ClearActiveID(); }

ImGuiID text_edit_owner() { return GImGui->InputTextState.ID; }

void wipe_text_edit_state() {
  ImGuiInputTextState& state = GImGui->InputTextState;
  wipe_vector(state.TextW);
  wipe_vector(state.TextA);
  wipe_vector(state.InitialTextA);
  // The undo records hold characters too, so the whole editor state goes, caret and selection
  // included.
  sodium_memzero(&state.Stb, sizeof state.Stb);
  state.CurLenW = 0;
  state.CurLenA = 0;
  state.TextAIsValid = false;
  // With the id left in place, coming back to the same field would resume the old caret and undo
  // state; 0 also makes text_edit_owner() report none.
  state.ID = 0;
}

bool activated_by_mouse() { return GImGui->ActiveIdSource == ImGuiInputSource_Mouse; }

void place_caret_at_end(ImGuiID field) {
  ImGuiInputTextState& edit = GImGui->InputTextState;
  if (edit.ID != field) return;
  // The caret is set first because ClearSelection() collapses the selection onto it. CurLenW
  // counts wide characters, the unit the cursor is kept in.
  edit.Stb.cursor = edit.CurLenW;
  edit.ClearSelection();
  edit.SelectedAllMouseLock = false;
}

ImGuiID pressed_by_enter() { return GImGui->NavActivateInputId; }

ImGuiWindow* focused_window() { return GImGui->NavWindow; }

ImGuiWindow* root_window_of(ImGuiWindow* window) { return window->RootWindow; }

bool stays_behind(ImGuiWindow* window) {
  return (window->Flags & ImGuiWindowFlags_NoBringToFrontOnFocus) != 0;
}

NavTarget last_item_target() {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* window = g.CurrentWindow;
  const ImRect& rect = g.LastItemData.NavRect;
  return {g.LastItemData.ID, window, window->DC.NavFocusScopeIdCurrent, rect.Min, rect.Max};
}

void focus(const NavTarget& target, bool text_field) {
  ImGuiContext& g = *GImGui;
  // SetNavID() works on the focused window, so the target's window has to get the focus before it.
  ImGui::FocusWindow(target.window);
  // Ends an edit or press in another item; a target that is already active is not deactivated
  // here.
  if (g.ActiveId != 0 && g.ActiveId != target.id) ImGui::ClearActiveID();
  ImGui::SetNavID(target.id, ImGuiNavLayer_Main, target.focus_scope,
                  ImGui::WindowRectAbsToRel(target.window, ImRect(target.min, target.max)));
  if (text_field) {
    g.NavNextActivateId = target.id;
    g.NavNextActivateFlags = ImGuiActivateFlags_PreferInput | ImGuiActivateFlags_TryToPreserveState;
    g.NavDisableHighlight = true;
  } else {
    g.NavDisableHighlight = false;
    g.NavDisableMouseHover = true;
  }
}

void cancel_tab_move() {
  ImGuiContext& g = *GImGui;
  // Only a submitted Tab request is cancelled; moves by the arrow keys go on as usual.
  if (g.NavMoveSubmitted && (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing)) ImGui::NavMoveRequestCancel();
}

}  // namespace app::imgui_internals
