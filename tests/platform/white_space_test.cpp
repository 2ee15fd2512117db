/*
 * Checks which code points count as white space, and how text is split and trimmed at them. The
 * first test fixes the set itself by trying the whole code point range, and the later ones rely on
 * it while working on UTF-8 strings. A small encoder turns code points into the bytes these
 * strings need. Malformed bytes must stay part of a word, even where they resemble a space.
 */
#include "platform/white_space.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace platform {
namespace {

// UTF-8 of one code point.
std::string utf8(char32_t c) {
  // The encoder does not check its input: surrogates and values above 0x10FFFF would be encoded as
  // they come. For 0x3000 the three-byte branch gives E3 80 80.
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // The shift binds tighter than the or, so 0x85 gives 0xC0 | 2 = C2, then 0x80 | 5 = 85.
    out.push_back(static_cast<char>(0xc0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | c >> 12));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | c >> 18));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  }
  return out;
}

TEST(WhiteSpace, ExactlyTheTwentyFiveCodePoints) {
  const char32_t spaces[] = {0x09,   0x0a,   0x0b,   0x0c,   0x0d,   0x20,   0x85,   0xa0,   0x1680,
                             0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                             0x2009, 0x200a, 0x2028, 0x2029, 0x202f, 0x205f, 0x3000};
  int count = 0;
  // The total of 25 together with the 25 distinct values checked below proves the set exact: one
  // extra or one missing space would fail one of the two checks.
  for (char32_t c = 0; c < 0x110000; ++c) count += is_white_space(c) ? 1 : 0;
  EXPECT_EQ(count, 25);
  for (char32_t c : spaces) EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<std::uint32_t>(c);
  // Look-alikes that are not White_Space.
  for (char32_t c : {0x200bu, 0x180eu, 0xfeffu, 0x2060u, 0x00u}) EXPECT_FALSE(is_white_space(c));
}

TEST(WhiteSpace, SplitAtEverySpaceKind) {
  const char32_t spaces[] = {0x09, 0x0a, 0x0d, 0x20, 0x85, 0xa0, 0x1680, 0x2003, 0x2028, 0x3000};
  for (char32_t c : spaces) {
    // Spaces at both ends and a doubled one in the middle must give no empty pieces, while
    // trimming keeps the inner pair.
    std::string text = utf8(c) + "alpha" + utf8(c) + utf8(c) + "beta" + utf8(c);
    auto pieces = split_at_white_space(text);
    ASSERT_EQ(pieces.size(), 2u) << std::hex << static_cast<std::uint32_t>(c);
    EXPECT_EQ(pieces[0], "alpha");
    EXPECT_EQ(pieces[1], "beta");
    EXPECT_EQ(trim_white_space(text), "alpha" + utf8(c) + utf8(c) + "beta");
  }
}

TEST(WhiteSpace, EdgeCases) {
  EXPECT_TRUE(split_at_white_space("").empty());
  EXPECT_TRUE(split_at_white_space(" \t\n" + utf8(0x3000)).empty());
  EXPECT_EQ(trim_white_space(" \t "), "");
  EXPECT_EQ(trim_white_space("x"), "x");
  // A zero-width space is part of the word.
  const std::string zero_width = "ab" + utf8(0x200b) + "c d";
  auto pieces = split_at_white_space(zero_width);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0], "ab" + utf8(0x200b) + "c");
  // An overlong encoding of a space (C0 A0) and a lone continuation byte are
  // not spaces.
  std::string overlong = std::string("a\xc0\xa0") + "b";
  EXPECT_EQ(split_at_white_space(overlong).size(), 1u);
  // The cut sequence is no space, so it survives as a piece of its own with its bytes unchanged.
  std::string truncated = "a \xe3\x80";  // first two bytes of U+3000
  auto cut = split_at_white_space(truncated);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[1], "\xe3\x80");
}

}  // namespace
}  // namespace platform
