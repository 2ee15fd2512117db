// Writing the widget registry for end-to-end tests.
#include "app/automation/widget_dump.h"

#include <imgui.h>

#include <cstdint>
#include <cstdio>
#include <span>

#include "app/automation/widget_registry.h"
#include "platform/file_io.h"

namespace app {
namespace {

const char* kind_name(WidgetKind kind) {
  switch (kind) {
    case WidgetKind::Button:
      return "button";
    case WidgetKind::Label:
      return "label";
    case WidgetKind::TextField:
      return "field";
    case WidgetKind::CheckBox:
      return "checkbox";
    case WidgetKind::Window:
      return "window";
    case WidgetKind::Image:
      return "image";
  }
  return "other";
}

void append_line(std::string& out, WidgetKind kind, const Rect& r, bool enabled, bool editing,
                 std::string_view text, ImVec2 mouse, std::string_view secret_digest = {}) {
  char numbers[96];
  const bool pointer =
      mouse.x >= r.x && mouse.x < r.x + r.width && mouse.y >= r.y && mouse.y < r.y + r.height;
  std::snprintf(numbers, sizeof numbers, "\t%.0f\t%.0f\t%.0f\t%.0f\t%d\t%d\t%d\t", r.x, r.y, r.width,
                r.height, enabled ? 1 : 0, pointer ? 1 : 0, editing ? 1 : 0);
  std::string label(text);
  for (char& c : label) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  out += kind_name(kind);
  out += numbers;
  out += label;
  if (!secret_digest.empty()) {
    out += '\t';
    out += secret_digest;
  }
  out += '\n';
}

}  // namespace

std::string format_widget_registry() {
  std::string out;
  // Where this frame saw the mouse: a script moves the pointer and waits for
  // the widget to report it before pressing, as a person waits for a hover.
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  // And whether it saw the left button held: a script holds a press until a
  // frame has seen it, since a press and release within one frame are lost.
  char pointer_line[64];
  std::snprintf(pointer_line, sizeof pointer_line, "mouse\t%.0f\t%.0f\t%d\n", mouse.x, mouse.y,
                ImGui::GetIO().MouseDown[0] ? 1 : 0);
  out += pointer_line;
  for (const WidgetRecord& record : widget_registry()) {
    append_line(out, record.kind, record.rect, record.enabled, record.editing, record.label, mouse,
                record.secret_digest);
  }
  for (const ListLabels& list : list_label_registry()) {
    if (!list.labels) continue;
    const std::vector<std::string>& labels = *list.labels;
    for (std::size_t i = 0; i < labels.size(); ++i) {
      Rect row = list.first;
      row.y += static_cast<float>(i) * list.row_height;
      append_line(out, WidgetKind::Label, row, true, false, labels[i], mouse);
    }
  }
  return out;
}

void write_widget_dump(const std::filesystem::path& file) {
  // What was last written, and where: unchanged frames are not rewritten.
  static std::filesystem::path last_file;
  static std::string last;
  std::string now = format_widget_registry();
  if (file == last_file && now == last) return;
  auto written =
      platform::replace_file(file, std::span(reinterpret_cast<const std::uint8_t*>(now.data()), now.size()));
  if (!written) {
    // Once per reason, on the diagnostic stream; the window goes on.
    static std::string last_error;
    if (written.error().message != last_error) {
      last_error = written.error().message;
      std::fprintf(stderr, "widget dump not written: %s\n", last_error.c_str());
    }
    return;
  }
  last_file = file;
  last = std::move(now);
}

}  // namespace app
