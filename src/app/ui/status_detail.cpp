/*
 * Turns untrusted text into a bounded form for the window or an escaped form for a terminal. Both
 * forms come from one walk, for_each_code_point, which hands decoded characters to a callback that
 * may stop it early. The window forms share clean_detail and differ in their byte limit and in
 * whether line feeds survive. The terminal form has no limit, and it is written out just when the
 * status form differs from the input.
 */
#include "app/ui/status_detail.h"

#include "platform/utf8.h"

namespace app {
namespace {

constexpr std::string_view ELLIPSIS = "\u2026";

// The last two ranges hold bidirectional controls, which could reorder the text displayed around
// them.
bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// U+2026 takes the three-byte branch and becomes e2 80 a6.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

// Calls visit(code_point) for each character of `text`, U+FFFD for each
// ill-formed part; stops when visit returns false.
template <class Visit>
void for_each_code_point(std::string_view text, Visit visit) {
  for (std::size_t at = 0; at < text.size();) {
    const platform::Utf8Decoded d = platform::decode_utf8_at(text, at);
    // Steps at least one byte, since a length of 0 would keep the loop on the same spot for ever.
    at += d.length == 0 ? 1 : d.length;
    if (!visit(d.valid ? d.code_point : U'\uFFFD')) return;
  }
}

// `detail` cleaned as status_detail and whole_detail describe, at most
// `max_bytes` long with the ellipsis; with `keep_line_breaks` each line feed
// (or CR LF) stays as a line feed instead of becoming a space.
std::string clean_detail(std::string_view detail, std::size_t max_bytes, bool keep_line_breaks) {
  std::string out;
  // Separators are held back until another character is kept, so a run collapses into one and none
  // is left at the end.
  bool space_pending = false;
  bool break_pending = false;
  bool cut = false;
  for_each_code_point(detail, [&](char32_t c) {
    if (is_control(c)) {
      // In "a\r\nb" the CR sets the pending space and the LF the pending break; the break wins
      // below, giving "a\nb".
      if (keep_line_breaks && c == U'\n' && !out.empty()) {
        break_pending = true;
      } else {
        space_pending = !out.empty();
      }
      return true;
    }
    std::string piece;
    if (break_pending) {
      piece += '\n';
    } else if (space_pending && !out.ends_with(' ') && c != U' ') {
      piece += ' ';  // one space between words
    }
    append_utf8(piece, c);
    // The separator and its character are added together or not at all, so a cut leaves no
    // dangling separator. Room for the three-byte ellipsis is held back from the start: a limit of
    // 400 keeps at most 397 bytes of text. `max_bytes` must not be below the ellipsis size, or the
    // unsigned subtraction wraps.
    if (out.size() + piece.size() > max_bytes - ELLIPSIS.size()) {
      cut = true;
      return false;
    }
    out += piece;
    space_pending = false;
    break_pending = false;
    return true;
  });
  if (cut) out += ELLIPSIS;
  return out;
}

}  // namespace

std::string status_detail(std::string_view detail) {
  return clean_detail(detail, STATUS_DETAIL_MAX_BYTES, /*keep_line_breaks=*/false);
}

std::string whole_detail(std::string_view detail) {
  return clean_detail(detail, WHOLE_DETAIL_MAX_BYTES, /*keep_line_breaks=*/true);
}

std::string diagnostic_text(std::string_view detail) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(detail.size());
  for_each_code_point(detail, [&](char32_t c) {
    if (c == U'\n') {
      out += "\\n";
    } else if (c == U'\r') {
      out += "\\r";
    } else if (c == U'\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 0xf];
    } else if (is_control(c)) {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += digits[(c >> shift) & 0xf];
    } else {
      append_utf8(out, c);
    }
    return true;
  });
  return out;
}

void write_full_detail(std::ostream& out, std::string_view detail) {
  // Any change counts, not just a cut: a lone trailing line feed is enough to get the text
  // written.
  if (status_detail(detail) == detail) return;
  out << "status detail: " << diagnostic_text(detail) << '\n';
  out.flush();
}

}  // namespace app
