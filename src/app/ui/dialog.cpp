#include "app/ui/dialog.h"

#include <imgui.h>

#include <string>
#include <vector>

#include "app/automation/widget_registry.h"
#include "app/ui/imgui_internals.h"

namespace app {
namespace {

// Dear ImGui knows a window by the part of its name after "###": the dialog
// keeps its identity whatever its title reads.
std::string window_id(const char* id) { return std::string("###") + id; }

}  // namespace

void begin_dialog(Language language, const Text& title, const char* id, bool* open) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  const std::string name = tr(language, title) + window_id(id);
  ImGui::Begin(name.c_str(), open,
               ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                   ImGuiWindowFlags_NoSavedSettings);
  const ImVec2 pos = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  register_widget(WidgetKind::Window, tr(language, title), {pos.x, pos.y, size.x, size.y});
  if (open != nullptr) {
    // The close button, where Dear ImGui draws it in the title bar.
    const imgui_internals::Corners bar = imgui_internals::title_bar();
    const ImVec2 padding = ImGui::GetStyle().FramePadding;
    const float font = ImGui::GetFontSize();
    register_widget(
        WidgetKind::Button, std::string(id) + "_close",
        {bar.max.x - 2 * padding.x - font, bar.min.y, font + 2 * padding.x, font + 2 * padding.y});
  }
}

std::optional<std::size_t> front_dialog(std::span<const char* const> ids) {
  std::vector<std::string> names;
  for (const char* id : ids) names.push_back(window_id(id));
  return imgui_internals::front_window(names);
}

}  // namespace app
