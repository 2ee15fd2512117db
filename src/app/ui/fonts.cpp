// Loads the compiled-in font into Dear ImGui's atlas at every interface size.
#include "app/ui/fonts.h"

#include <cmath>

#include "app/ui/embedded_assets.h"

namespace app {
namespace {

// The characters the interface shows, and no more, so the atlas is quick to
// build at start: printable ASCII (addresses, amounts, the English texts),
// Latin-1 and General Punctuation (server and library messages: «», —, …,
// quotes, non-breaking spaces, accented names), the Russian alphabet with
// Ё/ё, the right arrow, and U+FFFD, which stands in for ill-formed text and
// for any character the font lacks. Password and phrase fields draw only the
// mask character. Zero-terminated pairs, kept alive for the atlas's lifetime
// as Dear ImGui requires.
constexpr ImWchar GLYPH_RANGES[] = {
    0x0020, 0x007E,  // printable ASCII
    0x00A0, 0x00FF,  // Latin-1 Supplement: «, », ·, ©, é, ...
    0x0401, 0x0401,  // Ё
    0x0410, 0x044F,  // А..я
    0x0451, 0x0451,  // ё
    0x2000, 0x206F,  // General Punctuation: dashes, quotes, …, ‰, ...
    0x2192, 0x2192,  // →
    0xFFFD, 0xFFFD,  // replacement character
    0,
};

// From this size on, glyphs are wide enough to look the same without
// horizontal oversampling, which would double their share of the atlas.
constexpr float OVERSAMPLE_BELOW_SIZE = 20;

struct LoadedFonts {
  std::array<ImFont*, FONT_SIZES.size()> fonts{};
  float scale = 1;
};

LoadedFonts& loaded() {
  static LoadedFonts state;
  return state;
}

float usable_scale(float content_scale) { return content_scale > 0 ? content_scale : 1; }

}  // namespace

void build_font_atlas(ImFontAtlas& atlas, float content_scale) {
  const float scale = usable_scale(content_scale);
  atlas.Clear();
  // The texture as tall as the glyphs need rather than the next power of two:
  // less to clear, convert and upload before the first interface frame.
  atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  std::span<const unsigned char> ttf = embedded_font_ttf();
  for (const float size : FONT_SIZES) {
    ImFontConfig config;
    // Dear ImGui copies font data it does not own (750 KB for every size); the
    // static bytes are handed over as owned to skip the copies, and marked
    // not owned right after so the atlas never frees them.
    config.FontDataOwnedByAtlas = true;
    config.OversampleH = size < OVERSAMPLE_BELOW_SIZE ? 2 : 1;
    config.OversampleV = 1;
    config.PixelSnapH = false;
    atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(ttf.data()), static_cast<int>(ttf.size()),
                               size * scale, &config, GLYPH_RANGES);
    atlas.ConfigData.back().FontDataOwnedByAtlas = false;
  }
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
}

void use_font_atlas(ImFontAtlas& atlas, float content_scale) {
  LoadedFonts& state = loaded();
  state.scale = usable_scale(content_scale);
  for (std::size_t i = 0; i < FONT_SIZES.size(); ++i) {
    state.fonts[i] =
        i < static_cast<std::size_t>(atlas.Fonts.Size) ? atlas.Fonts[static_cast<int>(i)] : nullptr;
    if (FONT_SIZES[i] == DEFAULT_FONT_SIZE) ImGui::GetIO().FontDefault = state.fonts[i];
  }
}

void load_fonts(float content_scale) {
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  build_font_atlas(atlas, content_scale);
  use_font_atlas(atlas, content_scale);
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
