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

// Adds every size to `atlas` at `content_scale` and rasterises it into the
// RGBA pixels the renderer uploads. Needs no GUI context (and must run while
// none exists, as Dear ImGui's allocator counts into the current one), so the
// window's entry point runs it on a worker thread while the window is made.
void build_font_atlas(ImFontAtlas& atlas, float content_scale);

// Makes the fonts of `atlas`, filled by build_font_atlas at `content_scale`,
// the ones font_for_size() picks from, and the default size the current
// context's default font; pt() scales by `content_scale` from here on.
void use_font_atlas(ImFontAtlas& atlas, float content_scale);

// Both of the above on the current context's own atlas (headless tests and
// benchmarks).
void load_fonts(float content_scale);

// The loaded font closest to `points`.
ImFont* font_for_size(float points);

// Logical points to pixels of the window at the content scale fonts were
// loaded with.
float pt(float points);
ImVec2 pt(ImVec2 points);

}  // namespace app
