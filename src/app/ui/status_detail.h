// Texts from outside the program (a server's error answer, a library's
// message) on their way into the status line: cut to a few hundred bytes
// and cleared of control characters, so a server can neither fill the window
// nor move or hide what it shows. Up to 4 KiB of it, cleaned the same way,
// stays for the status details window; the whole text goes to a diagnostic
// line.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace app {

// Bytes of a detail the status line shows at most, the ellipsis included.
inline constexpr std::size_t STATUS_DETAIL_MAX_BYTES = 400;

// Bytes of a detail the status details window shows at most, the ellipsis
// included.
inline constexpr std::size_t WHOLE_DETAIL_MAX_BYTES = 4096;

// `detail` as one line for the status: every run of control characters (C0,
// DEL, C1, and the bidirectional overrides and isolates) becomes one space
// (none at the start or the end), ill-formed UTF-8 becomes U+FFFD, and a
// longer text is cut at a character boundary and ends in "…".
std::string status_detail(std::string_view detail);

// `detail` for the status details window: cleaned like status_detail, except
// that line breaks (LF or CR LF) stay, one for each run of them, and cut to
// WHOLE_DETAIL_MAX_BYTES.
std::string whole_detail(std::string_view detail);

// A status text as the status line holds it, and the whole cleaned text it
// was cut from.
struct StatusWithWhole {
  std::string line;
  std::string whole;
};

// `detail` whole, for a terminal: control characters as \n, \r, \t or \xNN
// escapes, ill-formed UTF-8 as U+FFFD.
std::string diagnostic_text(std::string_view detail);

// Writes "status detail: " + diagnostic_text(detail) and a line feed to `out`
// when status_detail changed the text, so nothing of it is lost.
void write_full_detail(std::ostream& out, std::string_view detail);

}  // namespace app
