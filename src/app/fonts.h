// The interface font (DejaVu Sans, compiled in) at every size the screens use.
//
// Each size is rasterised at size x content scale pixels, so text stays crisp
// on scaled monitors; layout sizes are scaled by the same factor (see pt()).
#pragma once

#include <imgui.h>

#include <array>

namespace app {

// Point sizes used by the header, the screens and the dialogs. 14 is also the
// default text size of plain labels, fields and buttons.
inline constexpr std::array<float, 11> FONT_SIZES{11, 12, 13, 14, 15, 16, 17, 20, 25, 28, 32};
inline constexpr float DEFAULT_FONT_SIZE = 14;

// Adds every size to the atlas of the current GUI context, makes the default
// size the context's default font and remembers `content_scale` for pt().
// The caller builds the atlas texture (the renderer back end does it on its
// first frame; headless tests call GetTexDataAsRGBA32).
void load_fonts(float content_scale);

// The loaded font closest to `points`.
ImFont* font_for_size(float points);

// Logical points to pixels of the window at the content scale fonts were
// loaded with.
float pt(float points);
ImVec2 pt(ImVec2 points);

}  // namespace app
