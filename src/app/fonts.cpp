// Loads the compiled-in font into Dear ImGui's atlas at every interface size.
#include "app/fonts.h"

#include <cmath>

#include "app/embedded_assets.h"

namespace app {
namespace {

// Latin-1, basic Cyrillic with Ё/ё, and the punctuation the texts use: en dash,
// ellipsis and right arrow (the middle dot is in Latin-1). Zero-terminated
// pairs, kept alive for the atlas's lifetime as Dear ImGui requires.
constexpr ImWchar GLYPH_RANGES[] = {
    0x0020, 0x00FF,  // Basic Latin + Latin-1 Supplement (includes U+00B7 ·)
    0x0400, 0x045F,  // Cyrillic
    0x2013, 0x2014,  // en dash, em dash
    0x2026, 0x2026,  // …
    0x2192, 0x2192,  // →
    0,
};

struct LoadedFonts {
  std::array<ImFont*, FONT_SIZES.size()> fonts{};
  float scale = 1;
};

LoadedFonts& loaded() {
  static LoadedFonts state;
  return state;
}

}  // namespace

void load_fonts(float content_scale) {
  ImGuiIO& io = ImGui::GetIO();
  LoadedFonts& state = loaded();
  state.scale = content_scale > 0 ? content_scale : 1;
  io.Fonts->Clear();
  std::span<const unsigned char> ttf = embedded_font_ttf();
  for (std::size_t i = 0; i < FONT_SIZES.size(); ++i) {
    ImFontConfig config;
    // The bytes are static: the atlas must neither copy-own nor free them.
    config.FontDataOwnedByAtlas = false;
    config.OversampleH = 2;
    config.OversampleV = 1;
    config.PixelSnapH = false;
    state.fonts[i] = io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(ttf.data()),
                                                    static_cast<int>(ttf.size()), FONT_SIZES[i] * state.scale,
                                                    &config, GLYPH_RANGES);
    if (FONT_SIZES[i] == DEFAULT_FONT_SIZE) io.FontDefault = state.fonts[i];
  }
}

ImFont* font_for_size(float points) {
  LoadedFonts& state = loaded();
  std::size_t best = 0;
  for (std::size_t i = 1; i < FONT_SIZES.size(); ++i) {
    if (std::fabs(FONT_SIZES[i] - points) < std::fabs(FONT_SIZES[best] - points)) best = i;
  }
  return state.fonts[best] ? state.fonts[best] : ImGui::GetFont();
}

float pt(float points) { return points * loaded().scale; }

ImVec2 pt(ImVec2 points) { return {pt(points.x), pt(points.y)}; }

}  // namespace app
