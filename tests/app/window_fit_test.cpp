/*
 * Runs app::fit_window_to_work_area over a table of created windows, frames and work areas, and
 * compares the content rectangle and minimum size it returns with worked results. The rectangles
 * describe the content without its frame, so the frame's thickness comes off the work area before
 * a size is compared or centred. One test walks the table, then checks from the result itself that
 * a changed window, frame included, stays inside the work area.
 */
#include "app/window_fit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using app::PixelRect;
using app::WindowFrameSize;

// A Windows 10 title bar and borders at 150 % scaling.
constexpr WindowFrameSize FRAME_150{.left = 12, .top = 46, .right = 12, .bottom = 12};

// Rows are filled by position, so inserting or moving a field shifts the values in the table
// below.
struct Case {
  std::string name;
  PixelRect created;  // content as created
  int min_width;
  int min_height;
  WindowFrameSize frame;
  PixelRect work_area;
  bool changed;
  PixelRect content;  // expected when changed
  int min_width_after;
  int min_height_after;
};

TEST(WindowFit, Cases) {
  // Second row: 1280 - 12 - 12 leaves 1256 across and 752 - 46 - 12 leaves 694 down. Third row:
  // 1920 leaves 1896, so the width of 1200 is centred at 12 + (1896 - 1200) / 2 = 360, and the
  // minimum of 1230 drops to 1200 so that it does not exceed the content.
  const Case cases[] = {
      {"fits at 100 %: left where it was",
       {100, 80, 960, 540},
       820,
       460,
       {8, 31, 8, 8},
       {0, 0, 1920, 1040},
       false,
       {100, 80, 960, 540},
       820,
       460},
      {"150 % on a 1280 x 800 screen with a task bar: shrunk and centred",
       {0, 0, 1440, 810},
       1230,
       690,
       FRAME_150,
       {0, 0, 1280, 752},
       true,
       {12, 46, 1256, 694},
       1230,
       690},
      {"only the height is too large: the width stays",
       {50, 0, 1200, 810},
       1230,
       690,
       FRAME_150,
       {0, 0, 1920, 752},
       true,
       {360, 46, 1200, 694},
       1200,
       690},
      {"a work area smaller than the minimum lowers the minimum",
       {0, 0, 1440, 810},
       1230,
       690,
       FRAME_150,
       {0, 0, 1024, 600},
       true,
       {12, 46, 1000, 542},
       1000,
       542},
      {"a second monitor to the right: placed inside it",
       {0, 0, 1440, 810},
       1230,
       690,
       FRAME_150,
       {1920, 0, 1280, 800},
       true,
       {1932, 46, 1256, 742},
       1230,
       690},
      {"no work area reported: untouched",
       {0, 0, 1440, 810},
       1230,
       690,
       FRAME_150,
       {0, 0, 0, 0},
       false,
       {0, 0, 1440, 810},
       1230,
       690},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const app::WindowFit fit =
        app::fit_window_to_work_area(c.created, c.min_width, c.min_height, c.frame, c.work_area);
    EXPECT_EQ(fit.changed, c.changed);
    EXPECT_EQ(fit.content.x, c.content.x);
    EXPECT_EQ(fit.content.y, c.content.y);
    EXPECT_EQ(fit.content.width, c.content.width);
    EXPECT_EQ(fit.content.height, c.content.height);
    EXPECT_EQ(fit.min_width, c.min_width_after);
    EXPECT_EQ(fit.min_height, c.min_height_after);
    // An untouched window is exempt: with the empty work area of the last row no position could
    // meet these bounds.
    if (fit.changed) {
      // The whole window, frame included, lies inside the work area.
      EXPECT_GE(fit.content.x - c.frame.left, c.work_area.x);
      EXPECT_GE(fit.content.y - c.frame.top, c.work_area.y);
      EXPECT_LE(fit.content.x + fit.content.width + c.frame.right, c.work_area.x + c.work_area.width);
      EXPECT_LE(fit.content.y + fit.content.height + c.frame.bottom, c.work_area.y + c.work_area.height);
    }
  }
}

}  // namespace
