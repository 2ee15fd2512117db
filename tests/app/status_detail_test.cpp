// Server texts on their way into the status line: bounded, one line, no
// control characters; the whole text kept for the diagnostic line.
#include "app/ui/status_detail.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/ui/texts.h"
#include "platform/utf8.h"

namespace app {
namespace {

// Checks how error texts from servers are prepared for display: a short single line for the
// status, a longer text that keeps its line breaks, and a diagnostic line on stderr. The tests run
// tables of awkward inputs through status_detail and whole_detail and check size, valid UTF-8 and
// the absence of control characters, plus the exact result where one is given. This helper
// supports them by decoding whole characters, because a byte test would misjudge ordinary text:
// Cyrillic А is the bytes D0 90, and 90 alone looks like a control.
bool has_control(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto d = platform::decode_utf8_at(text, at);
    const char32_t c = d.code_point;
    // The ranges are the ASCII controls, then DEL with the C1 controls, then the bidirectional
    // embeddings and overrides, and last the bidirectional isolates.
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069))
      return true;
    // Ill-formed input must still yield a length of at least one, or the loop would never end.
    at += d.length;
  }
  return false;
}

TEST(StatusDetail, ServerTextsAreCutAndClearedOfControlCharacters) {
  // What a hostile server can put in an error: a 4 MiB body, an Electrum
  // error object with terminal escapes, bidirectional overrides, bad UTF-8.
  const std::string body(4 * 1024 * 1024, 'x');
  // Each escape character becomes a space and leaves its printable remainder, such as [2J. The \\n
  // is a backslash and a letter, not a line feed, so it stays, while the real CR LF at the end is
  // trimmed.
  const std::string escapes =
      "Electrum server error: {\"code\":1,\"message\":\"\x1b[2J\x1b[1;1HSend to bc1qattacker\\n\"}\r\n";
  struct Case {
    const char* name;
    std::string detail;
    std::string shown;  // empty: only the bounds are checked
  } cases[] = {
      {"plain message kept", "Made one or multiple attempts, all errored:\n",
       "Made one or multiple attempts, all errored:"},
      {"escapes become single spaces", escapes,
       "Electrum server error: {\"code\":1,\"message\":\" [2J [1;1HSend to bc1qattacker\\n\"}"},
      {"bidirectional override", "pay \u202Eevil\u202C now", "pay evil now"},
      {"ill-formed UTF-8", "bad \xff\xfe text", "bad \uFFFD\uFFFD text"},
      {"4 MiB body", "HTTP 500: " + body, ""},
      {"long Cyrillic text cut between characters",
       std::string(1000, ' ') +
           [] {
             std::string s;
             // Each letter takes two bytes, so 500 of them make 1000 bytes and a cut at a fixed
             // byte count could split one.
             for (int i = 0; i < 500; ++i) s += "ж";
             return s;
           }(),
       ""},
  };
  for (const auto& c : cases) {
    const std::string shown = status_detail(c.detail);
    EXPECT_LE(shown.size(), STATUS_DETAIL_MAX_BYTES) << c.name;
    EXPECT_FALSE(has_control(shown)) << c.name;
    EXPECT_TRUE(platform::is_valid_utf8(shown)) << c.name;
    if (!c.shown.empty()) {
      EXPECT_EQ(shown, c.shown) << c.name;
    }
    if (c.detail.size() > STATUS_DETAIL_MAX_BYTES) {
      EXPECT_TRUE(shown.ends_with("\u2026")) << c.name;
      // The cut may fall short of the limit by up to three bytes, since a UTF-8 character has at
      // most four and is never split.
      EXPECT_GE(shown.size(), STATUS_DETAIL_MAX_BYTES - 3) << c.name;
    }
  }
}

TEST(StatusDetail, TheStatusLineIsBoundedAndTheWholeTextGoesToTheDiagnosticLine) {
  // END is a separate literal because \x07END in one piece would read the E as another hexadecimal
  // digit.
  const std::string detail = "HTTP 503: " + std::string(100'000, 'y') + "\x1b]0;title\x07" + "END";
  ::testing::internal::CaptureStderr();
  const std::string status =
      tr_with_detail(Language::English, texts::STATUS_OPENED_OFFLINE, texts::SEPARATOR_COLON, detail);
  const std::string diagnostics = ::testing::internal::GetCapturedStderr();
  // The 2 is the colon and space between the message and the detail.
  EXPECT_LE(status.size(), std::string(texts::STATUS_OPENED_OFFLINE.en).size() + 2 + STATUS_DETAIL_MAX_BYTES);
  EXPECT_FALSE(has_control(status));
  // The diagnostic line keeps all 100 000 letters but spells control characters out as text, so it
  // stays one line and sends no escapes to a terminal.
  EXPECT_EQ(diagnostics, "status detail: HTTP 503: " + std::string(100'000, 'y') + "\\x1b]0;title\\x07END\n");

  // A detail shown unchanged writes nothing.
  ::testing::internal::CaptureStderr();
  (void)tr_with_detail(Language::English, texts::STATUS_ERROR, texts::SEPARATOR_COLON, "wrong password");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

bool has_control_other_than_line_feed(std::string_view text) {
  std::string without;
  for (char c : text) {
    // A line feed byte never occurs inside a longer UTF-8 character, so dropping it leaves the
    // other characters whole.
    if (c != '\n') without += c;
  }
  return has_control(without);
}

TEST(StatusDetail, TheWholeDetailKeepsLineBreaksAndFourKibibytes) {
  const std::string body(1024 * 1024, 'z');
  // Worked results: DEL followed by U+0085 gives one space, not two. C3 before an opening bracket
  // gives one replacement character and keeps the bracket, and the unfinished pair F0 9F also
  // gives just one.
  const struct {
    const char* name;
    std::string detail;
    std::string whole;  // empty: only the bounds are checked
  } cases[] = {
      {"lines kept, CR LF read as LF, blank lines folded", "HTTP 502\r\n\r\n<html>\n  bad gateway\n",
       "HTTP 502\n<html>\n  bad gateway"},
      {"other controls become one space", "a\tb\x1b[31mc\x7f\u0085d", "a b [31mc d"},
      {"bidirectional override removed", "pay \u202Eevil\u202C now", "pay evil now"},
      {"ill-formed UTF-8", "bad \xc3\x28 \xf0\x9f text", "bad \uFFFD( \uFFFD text"},
      {"guillemets, dashes and the ellipsis stay", "«ответ» — пусто…", "«ответ» — пусто…"},
      {"1 MiB body", "HTTP 500: " + body + "\nEND", ""},
  };
  for (const auto& c : cases) {
    const std::string whole = whole_detail(c.detail);
    EXPECT_LE(whole.size(), WHOLE_DETAIL_MAX_BYTES) << c.name;
    EXPECT_FALSE(has_control_other_than_line_feed(whole)) << c.name;
    EXPECT_TRUE(platform::is_valid_utf8(whole)) << c.name;
    if (!c.whole.empty()) {
      EXPECT_EQ(whole, c.whole) << c.name;
    }
    if (c.detail.size() > WHOLE_DETAIL_MAX_BYTES) {
      EXPECT_TRUE(whole.ends_with("\u2026")) << c.name;
      EXPECT_GE(whole.size(), WHOLE_DETAIL_MAX_BYTES - 3) << c.name;
      // Ten times what the line keeps.
      EXPECT_GT(whole.size(), 10 * status_detail(c.detail).size() - 40) << c.name;
    }
  }
}

TEST(StatusDetail, TheWholeTextGoesWithTheLineItBelongsTo) {
  // The detail is 10 + 2000 + 17 = 2027 bytes, which fits the larger limit, so the whole text must
  // come back uncut with its line break.
  const std::string detail = "HTTP 503: " + std::string(2000, 'y') + "\nRetry-After: 120";
  ::testing::internal::CaptureStderr();
  const StatusWithWhole status =
      tr_with_whole_detail(Language::Russian, texts::STATUS_ERROR, texts::SEPARATOR_COLON, detail);
  (void)::testing::internal::GetCapturedStderr();
  // Both texts carry the same translated prefix, so the longer one can stand in for the line
  // without losing its meaning.
  EXPECT_EQ(status.line, "Ошибка: " + status_detail(detail));
  EXPECT_EQ(status.whole, "Ошибка: HTTP 503: " + std::string(2000, 'y') + "\nRetry-After: 120");
}

}  // namespace
}  // namespace app
