// Helpers over the text table; the table itself lives in text_pairs.inc.
#include "app/ui/texts.h"

#include <array>
#include <iostream>

namespace app {

std::string tr_with_detail(Language language, const Text& prefix, const char* separator,
                           const std::string& detail) {
  write_full_detail(std::cerr, detail);
  std::string out = tr(language, prefix);
  out += separator;
  out += status_detail(detail);
  return out;
}

// Inserted values are not searched again, so a "{}" inside a value stays literal. The pattern "{}
// / {}" with the single value "3" gives "3 / {}", and surplus values are ignored.
std::string tr_filled(Language language, const Text& text, std::initializer_list<std::string_view> values) {
  const std::string_view pattern = tr(language, text);
  std::string out;
  std::size_t from = 0;
  for (const std::string_view value : values) {
    const std::size_t at = pattern.find("{}", from);
    if (at == std::string_view::npos) break;
    out.append(pattern.substr(from, at - from));
    out.append(value);
    from = at + 2;
  }
  out.append(pattern.substr(from));
  return out;
}

StatusWithWhole tr_with_whole_detail(Language language, const Text& prefix, const char* separator,
                                     const std::string& detail) {
  std::string whole = tr(language, prefix);
  whole += separator;
  whole += whole_detail(detail);
  // tr_with_detail also does the write to standard error, so callers should not call it again for
  // the same detail.
  return {tr_with_detail(language, prefix, separator, detail), std::move(whole)};
}

namespace texts {

std::span<const Text> all_pairs() {
  // Static, because the returned span points into this array after the call ends. The table is
  // expanded here to bare names, so a pair added to it joins this list by itself.
  static constexpr std::array pairs{
#define TALVO_TEXT(name, ru, en) name,
#include "app/ui/text_pairs.inc"
#undef TALVO_TEXT
  };
  return pairs;
}

}  // namespace texts
}  // namespace app
