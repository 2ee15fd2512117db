// The frame of every floating dialog: centred in the window, sized to its
// content, titled in the current language.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "app/ui/texts.h"

namespace app {

// Begins the dialog's window; the content follows, then ImGui::End(). `id`
// keeps the window's identity ("###<id>") when the title changes language.
// With `open`, the title bar has a close button that clears it, registered
// as "<id>_close" so tests can press it like a user; without, there is none.
void begin_dialog(Language language, const Text& title, const char* id, bool* open);

// Of the dialogs `ids`, the one in front among those shown on the last
// frame; nothing when none of them was.
std::optional<std::size_t> front_dialog(std::span<const char* const> ids);

}  // namespace app
