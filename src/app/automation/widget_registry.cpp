// The widget registry: two lists filled while a frame draws.
#include "app/automation/widget_registry.h"

#include <imgui.h>

#include <functional>

#include "bitcoin/bytes.h"
#include "bitcoin/hash.h"

namespace app {
namespace {

std::vector<WidgetRecord>& registry() {
  static std::vector<WidgetRecord> records;
  return records;
}

std::vector<ListLabels>& list_registry() {
  static std::vector<ListLabels> lists;
  return lists;
}

}  // namespace

void clear_widget_registry() {
  registry().clear();
  list_registry().clear();
}

const std::vector<WidgetRecord>& widget_registry() { return registry(); }

std::size_t widget_registry_fingerprint() {
  std::size_t hash = 0;
  const auto mix = [&hash](std::size_t value) {
    hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
  };
  for (const WidgetRecord& record : registry()) {
    mix(static_cast<std::size_t>(record.kind));
    mix(std::hash<std::string>{}(record.label));
    mix(std::hash<std::string>{}(record.secret_digest));
    for (float value : {record.rect.x, record.rect.y, record.rect.width, record.rect.height}) {
      mix(std::hash<float>{}(value));
    }
    mix(record.enabled ? 1 : 0);
    mix(record.editing ? 1 : 0);
  }
  // A list's rows are its shared labels at positions that follow from the
  // first one: the same labels in the same place hash the same.
  for (const ListLabels& list : list_registry()) {
    mix(std::hash<const void*>{}(list.labels.get()));
    for (float value : {list.first.x, list.first.y, list.first.width, list.first.height, list.row_height}) {
      mix(std::hash<float>{}(value));
    }
  }
  return hash;
}

void register_widget(WidgetKind kind, std::string_view label, Rect rect, bool enabled) {
  // Hidden ID suffixes ("##...") are not part of the visible label.
  label = label.substr(0, label.find("##"));
  registry().push_back({kind, std::string(label), rect, enabled});
  if (kind == WidgetKind::TextField) registry().back().editing = ImGui::IsItemActive();
}

void register_list_labels(ListLabels list) { list_registry().push_back(std::move(list)); }

const std::vector<ListLabels>& list_label_registry() { return list_registry(); }

void register_text(std::string_view text, Rect rect) {
  registry().push_back({WidgetKind::Label, std::string(text), rect, true});
}

void register_secret(const char* name, std::string_view text, Rect rect) {
  const bitcoin::Hash256 digest = bitcoin::sha256(bitcoin::as_bytes(text));
  registry().push_back({WidgetKind::Label, name, rect, true, bitcoin::to_hex(digest)});
}

}  // namespace app
