// The compiled-in assets: the background decodes to the design size, the font
// covers every character the texts use, and the text table is complete.
#include <gtest/gtest.h>
#include <imgui.h>

#include <set>
#include <string>

#include "app/ui/backdrop_picture.h"
#include "app/ui/fonts.h"
#include "app/ui/layout.h"
#include "app/ui/texts.h"
#include "platform/utf8.h"

namespace app {
namespace {

TEST(Assets, BackgroundDecodesToDesignSizeOpaque) {
  RgbaImage image = decode_background();
  EXPECT_EQ(image.width, DESIGN_WIDTH);
  EXPECT_EQ(image.height, DESIGN_HEIGHT);
  ASSERT_EQ(image.pixels.size(), 1380u * 752u * 4u);
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) ASSERT_EQ(image.pixels[i], 255);
}

TEST(Assets, BrokenImageIsAnError) {
  const unsigned char garbage[] = {0xff, 0xd8, 0xff, 0x00, 0x01, 0x02};
  EXPECT_FALSE(decode_image(garbage));
  EXPECT_FALSE(decode_image({}));
}

// Every code point of `text`.
std::set<char32_t> code_points(std::string_view text) {
  std::set<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.insert(c);
    i += length;
  }
  return out;
}

TEST(Assets, FontCoversEveryTextOfTheTable) {
  ImGuiContext* context = ImGui::CreateContext();
  load_fonts(1);
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  std::set<char32_t> needed = code_points("→…·–ЁёЖж");
  for (const Text& pair : texts::all_pairs()) {
    for (const char* side : {pair.ru, pair.en}) {
      ASSERT_TRUE(platform::is_valid_utf8(side)) << side;
      ASSERT_FALSE(std::string(side).empty());
      needed.merge(code_points(side));
    }
  }
  for (float size : FONT_SIZES) {
    ImFont* font = font_for_size(size);
    ASSERT_NE(font, nullptr);
    EXPECT_FLOAT_EQ(font->FontSize, size);
    for (char32_t c : needed) {
      EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
          << "U+" << std::hex << static_cast<unsigned>(c) << " at size " << size;
    }
  }
  EXPECT_EQ(ImGui::GetIO().FontDefault, font_for_size(DEFAULT_FONT_SIZE));
  ImGui::DestroyContext(context);
}

// What server and library messages bring: guillemets, dashes, the ellipsis,
// quotes and accented letters of Latin-1 and General Punctuation, and U+FFFD
// for ill-formed text, which also stands in for any character still missing.
TEST(Assets, FontCoversTheCharactersOfMessagesFromOutside) {
  ImGuiContext* context = ImGui::CreateContext();
  load_fonts(1);
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  std::set<char32_t> needed = code_points("«»—–…‘’“”„•‰\uFFFD\u00A0éüßÆ©°±×÷");
  for (char32_t c = 0xA0; c <= 0xFF; ++c) needed.insert(c);
  // U+2065 is unassigned and the font has no glyphs for the bidirectional
  // isolates U+2066..U+2069, which the status line removes anyway.
  for (char32_t c = 0x2000; c <= 0x2064; ++c) needed.insert(c);
  for (float size : FONT_SIZES) {
    ImFont* font = font_for_size(size);
    ASSERT_NE(font, nullptr);
    for (char32_t c : needed) {
      EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
          << "U+" << std::hex << static_cast<unsigned>(c) << " at size " << size;
    }
    EXPECT_EQ(font->FallbackChar, 0xFFFD) << size;
    // A character outside the ranges is drawn as U+FFFD, not left out.
    EXPECT_EQ(font->FindGlyph(0x4E2D), font->FindGlyphNoFallback(0xFFFD)) << size;
  }
  ImGui::DestroyContext(context);
}

TEST(Assets, FontForSizePicksTheNearest) {
  ImGuiContext* context = ImGui::CreateContext();
  load_fonts(1);
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  EXPECT_FLOAT_EQ(font_for_size(13)->FontSize, 13);
  EXPECT_FLOAT_EQ(font_for_size(26)->FontSize, 25);
  EXPECT_FLOAT_EQ(font_for_size(100)->FontSize, 32);
  ImGui::DestroyContext(context);
}

}  // namespace
}  // namespace app
