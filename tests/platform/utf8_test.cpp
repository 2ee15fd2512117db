// The UTF-8 decoder: one code point at a byte offset, strict about what is
// well-formed, and the maximal invalid subpart as the length of bad input.
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace platform {
namespace {

struct DecodeCase {
  const char* name;
  // A view can hold a byte of value 0, but one built from a plain literal ends at the first nul.
  // The nul byte case therefore needs the sv suffix.
  std::string_view text;
  std::size_t at;
  bool valid;
  char32_t code_point;
  // Bytes to step over. Bad input still gives at least 1, so a loop that advances by it makes
  // progress; 0 appears only when the offset is at the end of the text.
  std::size_t length;
};

using namespace std::string_view_literals;

// Three bytes E2 82 AC carry the bits 2, 02 and 2C: 0x2000 + 0x80 + 0x2C = 0x20AC. For bad input
// the length covers the bytes that could still have begun a valid sequence: E2 82 gives 2, but E0
// 80 gives 1, because after E0 only A0 to BF may follow.
const DecodeCase decode_cases[] = {
    {"ascii", "a", 0, true, U'a', 1},
    {"nul byte", "\0"sv, 0, true, 0, 1},
    {"two bytes", "\xd0\xbf", 0, true, 0x43F, 2},
    {"three bytes", "\xe2\x82\xac", 0, true, 0x20AC, 3},
    {"four bytes", "\xf0\x9f\x98\x80", 0, true, 0x1F600, 4},
    {"at an offset", "a\xe2\x80\x83z", 1, true, 0x2003, 3},
    {"smallest two bytes", "\xc2\x80", 0, true, 0x80, 2},
    {"smallest three bytes", "\xe0\xa0\x80", 0, true, 0x800, 3},
    {"smallest four bytes", "\xf0\x90\x80\x80", 0, true, 0x10000, 4},
    {"last before surrogates", "\xed\x9f\xbf", 0, true, 0xD7FF, 3},
    {"first after surrogates", "\xee\x80\x80", 0, true, 0xE000, 3},
    {"largest code point", "\xf4\x8f\xbf\xbf", 0, true, 0x10FFFF, 4},
    {"overlong two bytes", "\xc0\xaf", 0, false, 0xFFFD, 1},
    {"overlong two bytes C1", "\xc1\xbf", 0, false, 0xFFFD, 1},
    {"overlong three bytes", "\xe0\x80\xaf", 0, false, 0xFFFD, 1},
    {"overlong four bytes", "\xf0\x8f\xbf\xbf", 0, false, 0xFFFD, 1},
    {"high surrogate", "\xed\xa0\x80", 0, false, 0xFFFD, 1},
    {"low surrogate", "\xed\xbf\xbf", 0, false, 0xFFFD, 1},
    {"above U+10FFFF", "\xf4\x90\x80\x80", 0, false, 0xFFFD, 1},
    {"lead F5", "\xf5\x80\x80\x80", 0, false, 0xFFFD, 1},
    {"lead FF", "\xff", 0, false, 0xFFFD, 1},
    {"lone continuation", "\x80", 0, false, 0xFFFD, 1},
    {"continuation after ascii", "a\xbf", 1, false, 0xFFFD, 1},
    {"truncated two bytes", "\xd0", 0, false, 0xFFFD, 1},
    {"truncated three bytes", "\xe2\x82", 0, false, 0xFFFD, 2},
    {"truncated four bytes", "\xf0\x9f\x98", 0, false, 0xFFFD, 3},
    {"broken by ascii", "\xe2\x82z", 0, false, 0xFFFD, 2},
    {"broken by a lead byte", "\xf0\x9f\xe2\x82\xac", 0, false, 0xFFFD, 2},
    {"past the end", "a", 1, false, 0xFFFD, 0},
};

TEST(Utf8, DecodesOneCodePoint) {
  for (const auto& c : decode_cases) {
    SCOPED_TRACE(c.name);
    Utf8Decoded d = decode_utf8_at(c.text, c.at);
    EXPECT_EQ(d.valid, c.valid);
    EXPECT_EQ(d.code_point, c.code_point);
    EXPECT_EQ(d.length, c.length);
  }
}

// A bad byte counts as one each, unlike the decoder's length, which groups them: in the last case
// E2 82 is one step of 2 for the decoder but adds 2 here, so with the letter the count is 3.
TEST(Utf8, CountsCodePointsNotBytes) {
  EXPECT_EQ(count_code_points(""), 0u);
  EXPECT_EQ(count_code_points("passwor"), 7u);
  EXPECT_EQ(count_code_points("парольчк"), 8u);  // 16 bytes
  EXPECT_EQ(count_code_points("a→…·"), 4u);
  EXPECT_EQ(count_code_points("\xf0\x9f\x94\x91"), 1u);  // one 4-byte character
  EXPECT_EQ(count_code_points("a\xe2\x82"), 3u);         // a truncated sequence: one per byte
}

// EF BF BD is U+FFFD in UTF-8. Each bad byte gets its own, so the surrogate ED A0 80 becomes three
// of them, while valid text around the damage is kept.
TEST(Utf8, RepairReplacesEachBadByte) {
  EXPECT_EQ(repair_utf8("\xe2\x82z"), "\xef\xbf\xbd\xef\xbf\xbdz");
  EXPECT_EQ(repair_utf8("\xed\xa0\x80!"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd!");
  EXPECT_EQ(repair_utf8("\xf0\x9f\x98\x80\x80"), "\xf0\x9f\x98\x80\xef\xbf\xbd");
  // F4 8F BF BF is U+10FFFF, the last code point; F4 90 80 80 would be 0x110000, one beyond it.
  EXPECT_TRUE(is_valid_utf8("\xf4\x8f\xbf\xbf"));
  EXPECT_FALSE(is_valid_utf8("\xf4\x90\x80\x80"));
}

}  // namespace
}  // namespace platform
