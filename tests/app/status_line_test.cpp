// The header's status line with texts of any length: it stays inside the
// header box above the route line, a longer text ends in "…", and the whole
// cleaned text is a hover or a click away, with a button that copies it.
#include <gtest/gtest.h>
#include <imgui.h>

#include <memory>
#include <optional>
#include <string>

#include "app/automation/widget_registry.h"
#include "app/jobs/job_progress.h"
#include "app/ui/layout.h"
#include "app/ui/status_detail.h"
#include "ui_harness.h"

namespace app {
namespace {

using testing::UiHarness;

// The result depends on the language and use_tor set at the time of the call, so both must be what
// the last frame was drawn with; otherwise find() looks for a label that was not registered.
const char* route_line(const WalletApp& app) {
  return tr(app.language, app.use_tor ? texts::ROUTE_LINE_TOR : texts::ROUTE_LINE_DIRECT);
}

// The label the status line registered: the one drawn where its button is.
std::optional<WidgetRecord> status_label(const UiHarness& ui) {
  // "status_line" names the clickable area, whose record does not carry the drawn text. The text
  // is in a separate Label record, which is why a second lookup follows.
  const auto button = ui.find("status_line");
  if (!button) return std::nullopt;
  for (const WidgetRecord& record : widget_registry()) {
    // The rectangles are compared exactly, so the label and the button have to be registered with
    // the very same rectangle. If they ever differ, the function returns nothing and the caller's
    // ASSERT_TRUE stops the test.
    if (record.kind == WidgetKind::Label && record.rect == button->rect) return record;
  }
  return std::nullopt;
}

// y grows downwards, so a smaller bottom value lies higher in the window.
float bottom(const Rect& r) { return r.y + r.height; }

TEST(StatusLine, StaysAboveTheRouteLineInsideTheHeaderBox) {
  // Mixes what a server reply may contain: an unbroken run of 3000 characters, multi-byte
  // characters, a terminal escape sequence and a line feed.
  const std::string hostile = "HTTP 500: «" + std::string(3000, 'x') + "» — \x1b[2J\n…";
  const struct {
    const char* name;
    std::string detail;
    // Whether the drawn label has to end in "…".
    bool cut;
  } cases[] = {
      {"short", "no route", false},
      {"a sentence", "all servers failed: electrum.example.org:50002 refused the connection", false},
      {"a transaction id", "b1f7c3a9d2e4f6a8b0c2d4e6f8a0b2c4d6e8f0a2b4c6d8e0f2a4b6c8d0e2f4a6 · fee: 141 sat",
       false},
      {"the line's 400 bytes", std::string(400, 'w'), true},
      {"hostile 3 KB", hostile, true},
      {"1 MiB body", std::string(1 << 20, 'z'), true},
  };
  // The default window comes first, then the smallest one, then a larger one.
  for (const ImVec2 size : {ImVec2{960, 540}, ImVec2{820, 460}, ImVec2{1380, 752}}) {
    for (const Language language : {Language::English, Language::Russian}) {
      for (const bool tor_starting : {false, true}) {
        UiHarness ui(size);
        ui.app().language = language;
        // No job runs here. The busy flag and a hand-made progress object are enough to make the
        // header draw the Tor bar at 45%, which takes room from the status line.
        if (tor_starting) {
          ui.app().busy = true;
          ui.app().job_progress = std::make_shared<JobProgress>();
          ui.app().job_progress->tor_starting();
          ui.app().job_progress->tor_status({45, "handshake_done"});
        }
        // HEADER_BOX is in design coordinates, so it is scaled to this window before it is
        // compared with drawn rectangles.
        const Rect header = map_design_rect(HEADER_BOX, {0, 0, size.x, size.y});
        for (const auto& c : cases) {
          const std::string name = std::string(c.name) + " at " + std::to_string(static_cast<int>(size.x)) +
                                   (tor_starting ? " starting Tor" : "");
          // All cases share one harness, so each call must fully replace the text of the case
          // before it, also when a short text and a long one follow each other.
          set_status_with_detail(ui.app(), texts::STATUS_OPENED_OFFLINE, texts::SEPARATOR_COLON, c.detail);
          ui.frame();
          const auto status = status_label(ui);
          const auto route = ui.find(route_line(ui.app()));
          ASSERT_TRUE(status && route) << name;
          // Half a pixel is allowed for rounding in the scaled layout.
          EXPECT_LE(bottom(status->rect), route->rect.y + 0.5f) << name;
          EXPECT_LE(bottom(route->rect), bottom(header) + 0.5f) << name;
          EXPECT_GE(status->rect.y, header.y) << name;
          // A long text is always cut; a short one fits the default window,
          // while the smallest, or Tor's progress, may leave it a line or two.
          if (c.cut || (size.x >= 960 && !tor_starting)) {
            // Checks both directions: at 960x540 without Tor, "no route" must not end in "…" and
            // the 400 letters must. At 820x460, or with the Tor bar, only the cases marked as cut
            // are checked.
            EXPECT_EQ(status->label.ends_with("…"), c.cut) << name << ": " << status->label;
          }
          // A label without "…" has to equal the whole status, so text cannot be dropped without a
          // sign of it.
          if (!status->label.ends_with("…")) {
            EXPECT_EQ(status->label, ui.app().status) << name;
          }
          if (tor_starting) {
            const auto bar = ui.find("tor_progress_bar");
            ASSERT_TRUE(bar) << name;
            EXPECT_LE(bottom(bar->rect), bottom(header) + 0.5f) << name;
          }
        }
      }
    }
  }
}

TEST(StatusLine, AClickShowsTheWholeCleanedTextAndCopiesIt) {
  const std::string detail = "HTTP 502: " + std::string(3000, 'x') + "\r\n<p>«шлюз» — \x1b[31mнедоступен</p>";
  const struct {
    Language language;
    const char* prefix;
    const char* title;
    const char* copy;
  } cases[] = {
      {Language::English, "Wallet opened offline; sync failed: ", "Details", "COPY"},
      {Language::Russian, "Кошелёк открыт офлайн; синхронизация не выполнена: ", "Подробности", "КОПИРОВАТЬ"},
  };
  for (const auto& c : cases) {
    UiHarness ui;
    ui.app().language = c.language;
    set_status_with_detail(ui.app(), texts::STATUS_OPENED_OFFLINE, texts::SEPARATOR_COLON, detail);
    ui.frame();
    // The status itself holds only a shortened text, although the detail has more than 3000 bytes.
    // The full text shown after the click therefore cannot come from this field.
    ASSERT_LT(ui.app().status.size(), 600u);
    ui.click("status_line");
    // The click opens the details; this frame draws them, so that shows() can find their widgets.
    ui.frame();
    // The expected cleaning: the carriage return and the escape byte are gone, while the line
    // feed, the Cyrillic text and the tags stay. Only the control byte is removed, so its "[31m"
    // remains as plain text.
    const std::string whole =
        std::string(c.prefix) + "HTTP 502: " + std::string(3000, 'x') + "\n<p>«шлюз» — [31mнедоступен</p>";
    EXPECT_TRUE(ui.shows(c.title));
    EXPECT_TRUE(ui.shows(whole)) << "the window shows the whole text";
    // Emptied first, so that the text read back comes from the copy button.
    ImGui::SetClipboardText("");
    ui.click(c.copy);
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), whole);
    ui.click("status_details_close");
    EXPECT_FALSE(ui.app().status_details_open);
  }
}

TEST(StatusLine, TheWholeTextIsCutAtFourKibibytes) {
  UiHarness ui;
  ui.app().language = Language::English;
  set_status_with_detail(ui.app(), texts::STATUS_BROADCAST_ERROR, texts::SEPARATOR_COLON,
                         "HTTP 400: " + std::string(1 << 20, 'q'));
  ui.frame();
  ui.click("status_line");
  const std::string& text = ui.app().status_details_text;
  EXPECT_TRUE(text.starts_with("Broadcast error: HTTP 400: qqq"));
  EXPECT_TRUE(text.ends_with("q…"));
  // The limit counts the detail alone, with the three bytes of its final "…" included. The prefix
  // comes on top: "Broadcast error: " adds 17 bytes.
  EXPECT_EQ(text.size(), std::string("Broadcast error: ").size() + WHOLE_DETAIL_MAX_BYTES);
  ui.frame();
  EXPECT_TRUE(ui.shows(text));
}

TEST(StatusLine, AStatusSetLaterIsShownAsItIs) {
  UiHarness ui;
  ui.app().language = Language::English;
  // Leaves a long detail behind on purpose. The plain assignment that follows must win, so the
  // click shows "Address copied" and not the 2000 letters.
  set_status_with_detail(ui.app(), texts::STATUS_ERROR, texts::SEPARATOR_COLON, std::string(2000, 'e'));
  ui.app().status = "Address copied";
  ui.frame();
  ui.click("status_line");
  EXPECT_EQ(ui.app().status_details_text, "Address copied");
  // The window keeps the text it was opened with while the status moves on.
  ui.app().status = "Transaction sent";
  ui.frame();
  EXPECT_TRUE(ui.shows("Address copied"));
  ui.press_key(ImGuiKey_Escape);
  EXPECT_FALSE(ui.app().status_details_open);
}

TEST(StatusLine, HoveringShowsTheHintInBothLanguages) {
  for (const Language language : {Language::English, Language::Russian}) {
    UiHarness ui;
    ui.app().language = language;
    set_status_with_detail(ui.app(), texts::STATUS_ERROR, texts::SEPARATOR_COLON, std::string(2000, 'e'));
    ui.frame();
    const Rect line = ui.find("status_line")->rect;
    // A point just inside the line's top left corner, which is covered however short the drawn
    // text is.
    ImGui::GetIO().MousePos = {line.x + 4, line.y + 4};
    ui.frame();
    ui.frame();
    EXPECT_TRUE(ui.shows(tr(language, texts::STATUS_DETAILS_HINT)));
    // Outside the window, so nothing is hovered; a single frame must be enough to remove the hint.
    ImGui::GetIO().MousePos = {-1, -1};
    ui.frame();
    EXPECT_FALSE(ui.shows(tr(language, texts::STATUS_DETAILS_HINT)));
  }
}

}  // namespace
}  // namespace app
