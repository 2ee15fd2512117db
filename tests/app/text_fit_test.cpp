// Text wrapped into a number of lines as the status line draws it: the
// lines fit the width, a text that needs more ends in "…", and no character
// is split.
#include "app/ui/text_fit.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>

#include "app/ui/fonts.h"
#include "platform/utf8.h"

namespace app {
namespace {

class TextFit : public ::testing::Test {
 protected:
  TextFit() {
    context_ = ImGui::CreateContext();
    load_fonts(1);
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    font_ = font_for_size(15);
  }
  ~TextFit() override { ImGui::DestroyContext(context_); }

  float width_of(const std::string& text) const {
    return font_->CalcTextSizeA(font_->FontSize, FLT_MAX, 0, text.c_str()).x;
  }

  ImGuiContext* context_ = nullptr;
  const ImFont* font_ = nullptr;
};

std::string repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST_F(TextFit, LinesFitTheWidthAndALongerTextEndsInAnEllipsis) {
  const std::string txid = "b1f7c3a9d2e4f6a8b0c2d4e6f8a0b2c4d6e8f0a2b4c6d8e0f2a4b6c8d0e2f4a6";
  const struct {
    const char* name;
    std::string text;
    int max_lines;
    std::optional<std::size_t> lines;  // unchecked when the font decides
    bool cut;
  } cases[] = {
      {"short text, one line", "Address copied", 3, 1, false},
      {"empty text, no line", "", 3, 0, false},
      {"words wrap at blanks", repeated("word ", 30), 10, std::nullopt, false},
      {"words beyond the lines", repeated("word ", 300), 3, 3, true},
      {"an id wider than the line breaks inside", "Transaction sent: " + txid + " · fee: 141 sat", 6,
       std::nullopt, false},
      {"Cyrillic beyond the lines", repeated("Ошибка сервера ", 100), 2, 2, true},
      {"one unbroken run beyond the lines", std::string(4096, 'y'), 2, 2, true},
      {"line feeds break lines", "first\nsecond\nthird", 2, 2, true},
      {"no room is still one line", repeated("word ", 300), 0, 1, true},
  };
  for (const auto& c : cases) {
    const FittedText fitted = fit_lines(*font_, c.text, 300, c.max_lines);
    if (c.lines) {
      EXPECT_EQ(fitted.lines.size(), *c.lines) << c.name;
    }
    EXPECT_LE(fitted.lines.size(), static_cast<std::size_t>(std::max(c.max_lines, 1))) << c.name;
    EXPECT_EQ(fitted.cut, c.cut) << c.name;
    for (const std::string& line : fitted.lines) {
      EXPECT_LE(width_of(line), 300) << c.name << ": " << line;
      EXPECT_TRUE(platform::is_valid_utf8(line)) << c.name;
    }
    if (c.cut) {
      ASSERT_FALSE(fitted.lines.empty()) << c.name;
      EXPECT_TRUE(fitted.lines.back().ends_with("…")) << c.name;
      ASSERT_TRUE(fitted.shown.ends_with("…")) << c.name;
      // The shown text is the start of the text: nothing is reordered.
      const std::string start = fitted.shown.substr(0, fitted.shown.size() - std::string("…").size());
      EXPECT_TRUE(c.text.starts_with(start)) << c.name << ": " << fitted.shown;
      EXPECT_TRUE(platform::is_valid_utf8(fitted.shown)) << c.name;
    } else {
      const std::string trimmed = c.text.substr(0, c.text.find_last_not_of(' ') + 1);
      EXPECT_EQ(fitted.shown, trimmed) << c.name;
      // Every character is on a line: the lines are the text without the
      // blanks they were broken at.
      std::string joined;
      std::string without_blanks;
      for (const std::string& line : fitted.lines) joined += line;
      for (char ch : trimmed) {
        if (ch != ' ') without_blanks += ch;
      }
      joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
      EXPECT_EQ(joined, without_blanks) << c.name;
    }
  }
}

TEST_F(TextFit, ALineIsShortenedOnlyAsFarAsTheEllipsisNeeds) {
  const FittedText fitted = fit_lines(*font_, repeated("word ", 300), 300, 2);
  ASSERT_EQ(fitted.lines.size(), 2u);
  // A full line less at most one word and a space for the ellipsis.
  EXPECT_GT(width_of(fitted.lines[1]), 300 - width_of("word …"));
}

}  // namespace
}  // namespace app
