// The per-frame registry of what the widget helpers drew.
//
// Each helper records its visible label and on-screen rectangle, so the
// headless tests can find "the button reading SUPPORT" and click it, and the
// widget dump can tell a script driving the real window where it is.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui/layout.h"

namespace app {

enum class WidgetKind { Button, Label, TextField, CheckBox, Window, Image };

struct WidgetRecord {
  WidgetKind kind;
  std::string label;
  Rect rect;
  bool enabled = true;
  // For a secret shown on screen: the SHA-256 of its text in hex, so tests can
  // tell which secret is drawn while the registry (and any dump of it) never
  // holds the text itself. Empty for every other widget.
  std::string secret_digest = {};
  // A text field that has the keyboard (being edited) this frame.
  bool editing = false;
};

// Starts a new frame's registry (update_frame calls it first).
void clear_widget_registry();

// What the current (or last finished) frame drew, in drawing order.
const std::vector<WidgetRecord>& widget_registry();

// A hash of the registry (kinds, labels, rectangles, states): two frames with
// the same fingerprint showed the same controls in the same places.
std::size_t widget_registry_fingerprint();

// A long list drawn clipped (only its visible rows are drawn) still names
// every row: row i's label is (*labels)[i], its rectangle `first` moved down
// by i × `row_height`, so a row scrolled out of view lies outside the list's
// visible part. The labels are shared, not copied, so a list of thousands
// costs one record per frame.
struct ListLabels {
  std::shared_ptr<const std::vector<std::string>> labels;
  Rect first;
  float row_height = 0;
};

// Adds a clipped list's labels to this frame's registry.
void register_list_labels(ListLabels list);

// The lists registered this frame, in drawing order.
const std::vector<ListLabels>& list_label_registry();

// Adds a record; for widgets drawn without the helpers of ui/widgets.h. A
// text field is registered right after its item, so it can note whether it
// is editing.
void register_widget(WidgetKind kind, std::string_view label, Rect rect, bool enabled = true);

// Adds a line of text as drawn: unlike a widget's label, its text is never
// cut at "##", which is an id only in a widget's label.
void register_text(std::string_view text, Rect rect);

// Records a secret drawn on screen: `name`, `rect` and the digest of `text`.
void register_secret(const char* name, std::string_view text, Rect rect);

}  // namespace app
