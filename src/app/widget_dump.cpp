// Writing the widget registry for end-to-end tests.
#include "app/widget_dump.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "app/widgets.h"

namespace app {
namespace {

// Turns the registry into one tab-separated line per widget and writes it to disk when it has
// changed. The line holds kind, x, y, width, height, enabled flag and label, so an enabled button
// "OK" may read button, 10, 20, 100, 30, 1, OK.
const char* kind_name(WidgetKind kind) {
  switch (kind) {
    case WidgetKind::Button: return "button";
    case WidgetKind::Label: return "label";
    case WidgetKind::TextField: return "field";
    case WidgetKind::CheckBox: return "checkbox";
    case WidgetKind::Window: return "window";
    case WidgetKind::Image: return "image";
  }
  return "other";
}

}  // namespace

std::string format_widget_registry() {
  std::string out;
  char numbers[96];
  for (const WidgetRecord& record : widget_registry()) {
    std::snprintf(numbers, sizeof numbers, "\t%.0f\t%.0f\t%.0f\t%.0f\t%d\t", record.rect.x, record.rect.y,
                  record.rect.width, record.rect.height, record.enabled ? 1 : 0);
    std::string label = record.label;
    // Tabs and line breaks separate fields and records, so inside a label they become spaces.
    for (char& c : label) {
      if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    }
    out += kind_name(record.kind);
    out += numbers;
    out += label;
    out += '\n';
  }
  return out;
}

void write_widget_dump(const std::filesystem::path& file) {
  static std::string last;
  std::string now = format_widget_registry();
  if (now == last) return;
  // Writing beside the target and renaming keeps readers from seeing a half-written dump.
  const std::filesystem::path temporary = file.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << now;
    // `last` is still the old text here, so the next call tries again.
    if (!out) return;
  }
  std::error_code ignored;
  std::filesystem::rename(temporary, file, ignored);
  last = std::move(now);
}

}  // namespace app
