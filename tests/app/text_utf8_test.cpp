// Character counts of typed text.
#include "app/text_utf8.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(TextUtf8, CountsScalarValuesNotBytes) {
  EXPECT_EQ(count_characters(""), 0u);
  EXPECT_EQ(count_characters("passwor"), 7u);
  EXPECT_EQ(count_characters("парольчк"), 8u);  // 16 bytes
  EXPECT_EQ(count_characters("a→…·"), 4u);
  EXPECT_EQ(count_characters("\xf0\x9f\x94\x91"), 1u);  // one 4-byte character
}

}  // namespace
}  // namespace app
