// Masked single- and multi-line fields over Dear ImGui's text editor, and the
// wiping of the editor's internal copies.
#include "app/ui/secret_field.h"

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include "app/automation/widget_registry.h"
#include "app/ui/fonts.h"
#include "app/ui/imgui_internals.h"
#include "app/ui/keyboard.h"
#include "app/ui/theme.h"
#include "app/ui/widgets.h"

namespace app {
namespace {

// IDs of the secret fields drawn so far; the editor state of any of them is
// secret.
std::vector<ImGuiID>& secret_ids() {
  static std::vector<ImGuiID> ids;
  return ids;
}

bool is_secret_id(ImGuiID id) { return std::ranges::find(secret_ids(), id) != secret_ids().end(); }

void remember_secret_id(ImGuiID id) {
  if (!is_secret_id(id)) secret_ids().push_back(id);
}

// Copy and cut would put the secret on the clipboard: swallow their key
// presses before the editor sees them (Ctrl+C, Ctrl+X, Ctrl+Insert, Shift+Delete).
void refuse_copy_and_cut() {
  ImGuiIO& io = ImGui::GetIO();
  const bool shortcut = io.ConfigMacOSXBehaviors ? io.KeySuper : io.KeyCtrl;
  auto swallow = [&io](ImGuiKey key) {
    const int index = io.KeyMap[key];
    if (index >= 0 && index < IM_ARRAYSIZE(io.KeysDownDuration)) io.KeysDownDuration[index] = -1.0f;
  };
  if (shortcut) {
    swallow(ImGuiKey_C);
    swallow(ImGuiKey_X);
    swallow(ImGuiKey_Insert);
  }
  if (io.KeyShift) swallow(ImGuiKey_Delete);
}

// The current font with every glyph replaced by the mask character, as Dear
// ImGui builds for its own password fields.
ImFont& mask_font() {
  static ImFont font;
  ImFont* current = ImGui::GetFont();
  const ImFontGlyph* glyph = current->FindGlyph('*');
  font.FontSize = current->FontSize;
  font.Scale = current->Scale;
  font.Ascent = current->Ascent;
  font.Descent = current->Descent;
  font.ContainerAtlas = current->ContainerAtlas;
  font.FallbackGlyph = glyph;
  font.FallbackAdvanceX = glyph->AdvanceX;
  return font;
}

// After the widget: wipe the editor's copies once the field has let go.
void after_secret_widget(const char* id) {
  keep_text_unselected_on_keyboard_entry();
  register_tab_stop(true);
  const ImGuiID item = imgui_internals::last_item();
  remember_secret_id(item);
  if (ImGui::IsItemDeactivated() && imgui_internals::text_edit_owner() == item) {
    imgui_internals::wipe_text_edit_state();
  }
  register_widget(WidgetKind::TextField, id, last_item_rect());
}

}  // namespace

bool secret_field(const char* id, SecretText& secret, float width, float height, ImGuiInputTextFlags flags) {
  const std::string hidden_id = std::string("##") + id;
  if (imgui_internals::active_item() == ImGui::GetID(hidden_id.c_str())) refuse_copy_and_cut();
  ImGui::PushStyleColor(ImGuiCol_Text, THEME_WIDGET_TEXT);
  ImVec2 padding = ImGui::GetStyle().FramePadding;
  if (height > 0) padding.y = std::max(0.0f, (pt(height) - ImGui::GetFontSize()) * 0.5f);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, padding);
  if (width > 0) ImGui::SetNextItemWidth(pt(width));
  const bool edited = ImGui::InputText(hidden_id.c_str(), secret.data(), secret.capacity(),
                                       ImGuiInputTextFlags_Password | ImGuiInputTextFlags_NoUndoRedo | flags);
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
  after_secret_widget(id);
  return edited;
}

bool secret_multiline_field(const char* id, SecretText& secret, int rows, float width) {
  const std::string hidden_id = std::string("##") + id;
  if (imgui_internals::active_item() == ImGui::GetID(hidden_id.c_str())) refuse_copy_and_cut();
  const ImGuiStyle& style = ImGui::GetStyle();
  const float height = ImGui::GetTextLineHeight() * static_cast<float>(rows) + 2 * style.FramePadding.y;
  const float field_width = width > 0 ? pt(width) : -FLT_MIN;
  ImGui::PushStyleColor(ImGuiCol_Text, THEME_WIDGET_TEXT);
  ImGui::PushFont(&mask_font());
  const bool edited = ImGui::InputTextMultiline(hidden_id.c_str(), secret.data(), secret.capacity(),
                                                ImVec2(field_width, height), ImGuiInputTextFlags_NoUndoRedo);
  ImGui::PopFont();
  ImGui::PopStyleColor();
  after_secret_widget(id);
  return edited;
}

void release_secret_edit_state() {
  const ImGuiID owner = imgui_internals::text_edit_owner();
  if (is_secret_id(owner)) {
    if (imgui_internals::active_item() == owner) imgui_internals::clear_active_item();
    imgui_internals::wipe_text_edit_state();
  }
}

void wipe_stale_secret_edit_state() {
  const ImGuiID owner = imgui_internals::text_edit_owner();
  if (owner != 0 && imgui_internals::active_item() != owner && is_secret_id(owner)) {
    imgui_internals::wipe_text_edit_state();
  }
}

}  // namespace app
