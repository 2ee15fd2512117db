// Mapping of the design boxes into windows of several sizes and aspect ratios.
#include "app/ui/layout.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// One row of the table: `design` mapped into `window` must give `expected`, and `name` tells which
// row failed.
struct MappingCase {
  const char* name;
  Rect design;
  Rect window;
  Rect expected;
};

// Width and height scale separately against a 1380x752 design, and the window's origin is added.
// At 690x376 both factors are 0.5, so the main box's x of 162 becomes 81; at 2760x752 only x and
// width double.
TEST(Layout, MapsEachAxisOnItsOwn) {
  const MappingCase cases[] = {
      {"design size is identity", HEADER_BOX, {0, 0, 1380, 752}, {580, 15, 614, 215}},
      {"half size", MAIN_BOX, {0, 0, 690, 376}, {81, 134.5, 516, 218.5}},
      {"start size 960x540, header",
       HEADER_BOX,
       {0, 0, 960, 540},
       {580 * 960 / 1380.f, 15 * 540 / 752.f, 614 * 960 / 1380.f, 215 * 540 / 752.f}},
      {"wide 2760x752 stretches x only", MAIN_BOX, {0, 0, 2760, 752}, {324, 269, 2064, 437}},
      {"tall 1380x1504 stretches y only", MAIN_BOX, {0, 0, 1380, 1504}, {162, 538, 1032, 874}},
      {"offset origin", HEADER_BOX, {100, 50, 1380, 752}, {680, 65, 614, 215}},
      {"minimum 820x460, main",
       MAIN_BOX,
       {0, 0, 820, 460},
       {162 * 820 / 1380.f, 269 * 460 / 752.f, 1032 * 820 / 1380.f, 437 * 460 / 752.f}},
  };
  for (const MappingCase& c : cases) {
    const Rect got = map_design_rect(c.design, c.window);
    EXPECT_FLOAT_EQ(got.x, c.expected.x) << c.name;
    EXPECT_FLOAT_EQ(got.y, c.expected.y) << c.name;
    EXPECT_FLOAT_EQ(got.width, c.expected.width) << c.name;
    EXPECT_FLOAT_EQ(got.height, c.expected.height) << c.name;
  }
}

// The corner moves in by 4, while each size loses 4 on both sides: 100 - 8 = 92 and 50 - 8 = 42.
TEST(Layout, ShrinkTakesFromEverySide) { EXPECT_EQ(shrink({10, 20, 100, 50}, 4), (Rect{14, 24, 92, 42})); }

}  // namespace
}  // namespace app
