#include "app/ui/dialog.h"

#include <imgui.h>

#include <string>

#include "app/automation/widget_registry.h"
#include "app/ui/imgui_internals.h"

namespace app {

void begin_dialog(Language language, const Text& title, const char* id, bool* open) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  const std::string name = std::string(tr(language, title)) + "###" + id;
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
    register_widget(WidgetKind::Button, std::string(id) + "_close",
                    {bar.max.x - 2 * padding.x - font, bar.min.y, font + 2 * padding.x, font + 2 * padding.y});
  }
}

}  // namespace app
