// Text broken into lines as Dear ImGui wraps it, and cut to a number of
// lines: a text that would need more ends its last line in "…". The header's
// status line uses it so that a long text never pushes the route line out of
// its box.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct FittedText {
  std::vector<std::string> lines;
  // Some of the text did not fit: the last line ends in "…".
  bool cut = false;
  // `text` as far as it is shown, then "…" when cut: one string for the
  // widget registry, reading as the lines do.
  std::string shown;
};

// `text` in `font` at its own size, wrapped at `wrap_width` pixels where Dear
// ImGui would wrap it (at blanks, mid-word when a word is wider than the
// line; line feeds break lines too), in at most `max_lines` lines (at least
// one). When more lines would be needed the last one is shortened at a
// character boundary until it and "…" fit the width.
FittedText fit_lines(const ImFont& font, std::string_view text, float wrap_width, int max_lines);

}  // namespace app
