// A recovery phrase drawn as numbered words in rows of four, in reading order
// ("1." to "4." on the first row). Like secret_label, the registry gets only
// `name` with the digest of the whole phrase, plus the visible numbers.
#pragma once

#include <imgui.h>

#include <string_view>

namespace app {

inline constexpr int PHRASE_GRID_COLUMNS = 4;

// `phrase` single-spaced; `width` points for the four columns. The grid is at
// least `min_rows` rows high, so a window that shows it does not change size
// when its phrase is released.
void numbered_phrase(const char* name, std::string_view phrase, float size, ImU32 colour, float width,
                     int min_rows = 0);

}  // namespace app
