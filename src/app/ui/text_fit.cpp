// Wrapping and cutting text to a number of lines; see text_fit.h.
#include "app/ui/text_fit.h"

#include <algorithm>

#include "platform/utf8.h"

namespace app {
namespace {

constexpr std::string_view ELLIPSIS = "\u2026";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_trailing_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

float width_of(const ImFont& font, std::string_view text) {
  return font.CalcTextSizeA(font.FontSize, FLT_MAX, 0, text.data(), text.data() + text.size()).x;
}

// Bytes of the character starting at text[at], at least 1.
std::size_t character_length(std::string_view text, std::size_t at) {
  return std::max<std::size_t>(1, platform::decode_utf8_at(text, at).length);
}

// How many bytes of `line` to keep (a character at a time, trailing blanks
// dropped) so that they and the ellipsis fit `wrap_width`.
std::size_t kept_before_ellipsis(const ImFont& font, std::string_view line, float wrap_width) {
  std::vector<std::size_t> ends;  // where each character of `line` ends
  for (std::size_t at = 0; at < line.size(); at += character_length(line, at)) {
    ends.push_back(std::min(at + character_length(line, at), line.size()));
  }
  for (std::size_t i = ends.size(); i > 0; --i) {
    const std::string_view kept = trim_trailing_blanks(line.substr(0, ends[i - 1]));
    if (width_of(font, std::string(kept) + std::string(ELLIPSIS)) <= wrap_width) return kept.size();
  }
  return 0;
}

}  // namespace

FittedText fit_lines(const ImFont& font, std::string_view text, float wrap_width, int max_lines) {
  max_lines = std::max(max_lines, 1);
  FittedText fitted;
  std::size_t at = 0;
  std::size_t last_start = 0;
  std::size_t shown_end = 0;
  while (at < text.size()) {
    if (static_cast<int>(fitted.lines.size()) == max_lines) {
      fitted.cut = true;
      break;
    }
    const std::size_t paragraph_end = std::min(text.find('\n', at), text.size());
    const char* start = text.data() + at;
    std::size_t eol = static_cast<std::size_t>(
        font.CalcWordWrapPositionA(1, start, text.data() + paragraph_end, wrap_width) - text.data());
    // Not even one character fits: one is shown anyway, as Dear ImGui does.
    if (eol == at && at < paragraph_end) eol = std::min(at + character_length(text, at), paragraph_end);
    fitted.lines.emplace_back(trim_trailing_blanks(text.substr(at, eol - at)));
    last_start = at;
    shown_end = eol;
    at = eol;
    while (at < paragraph_end && is_blank(text[at])) ++at;
    if (at == paragraph_end && at < text.size()) ++at;  // the line feed itself
  }
  if (fitted.cut) {
    const std::size_t kept = kept_before_ellipsis(font, fitted.lines.back(), wrap_width);
    fitted.lines.back() = fitted.lines.back().substr(0, kept) + std::string(ELLIPSIS);
    fitted.shown = std::string(text.substr(0, last_start + kept)) + std::string(ELLIPSIS);
  } else {
    fitted.shown = std::string(trim_trailing_blanks(text.substr(0, shown_end)));
  }
  return fitted;
}

}  // namespace app
