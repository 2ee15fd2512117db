// Masked text fields for secrets: the start screen's and the restore dialog's
// passwords (one line) and the recovery phrase (several lines).
//
// Dear ImGui masks only single-line fields, so the multi-line one draws the
// ordinary multi-line editor with a font whose every glyph is the mask
// character: layout, caret and selection then all follow the masked text,
// while line breaks stay line breaks. Copy and cut are refused in both kinds,
// as Dear ImGui does for its own password fields.
//
// The editor keeps its own copies of the active field's text (wide and UTF-8
// buffers, the text at activation, the undo history). They are wiped as soon
// as a secret field loses focus, and by release_secret_edit_state() when the
// program empties a secret behind the user's back.
#pragma once

#include <imgui.h>

#include "app/ui/secret_text.h"

namespace app {

// A one-line masked field editing `secret` in place; `width` x `height`
// points (0: the theme's). `id` names it in the widget registry. Returns true
// when edited, or, with ImGuiInputTextFlags_EnterReturnsTrue in `flags`, when
// Enter was pressed in it.
bool secret_field(const char* id, SecretText& secret, float width = 0, float height = 0,
                  ImGuiInputTextFlags flags = 0);

// A masked field of `rows` lines, `width` points wide (0: the remaining width).
bool secret_multiline_field(const char* id, SecretText& secret, int rows, float width = 0);

// Ends editing in any secret field and wipes the editor's copies of its text.
// Call after emptying a secret the user may be editing.
void release_secret_edit_state();

// Wipes the editor's copies when the field they belong to is a secret field
// that is no longer being edited (for example its dialog was closed while it
// had focus). update_frame calls this once per frame.
void wipe_stale_secret_edit_state();

}  // namespace app
