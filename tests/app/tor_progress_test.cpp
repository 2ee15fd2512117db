// The header's Tor progress while the wallet job starts Tor: each reading of
// the bootstrap monitor appears as percentage, phase tag and bar, inside the
// header box at the smallest and the default window, in both languages, while
// the status line keeps its text; it is gone once the start has ended.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "app/jobs/wallet_job.h"
#include "app/ui/tor_progress.h"
#include "app_test_support.h"

namespace app {
namespace {

using testing::failing_services;
using testing::ServiceCalls;
using testing::set_passwords;
using testing::UiHarness;
using testing::wait_until_idle;

// A Tor start that reports the readings one at a time, each when the test
// allows it, then fails when allowed once more.
struct SteppedTor {
  // Filled before the job starts and only read after that, so the job's thread needs no lock for
  // it. The two counters are atomic because both threads use them.
  std::vector<tor::BootstrapStatus> readings;
  // The test raises this to let the start go on, and the start raises `reported` in answer.
  std::atomic<int> allowed{0};
  std::atomic<int> reported{0};

  void wait_for(int step) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Gives up after 60 seconds and returns without an error, so a test that ended early cannot
    // hold the job's thread forever.
    while (allowed < step && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
};

// The lambda holds its own shared_ptr, so the counters stay alive for as long as the job can still
// call it. Apart from start_tor, the services are the failing ones.
WalletServices stepped_services(std::shared_ptr<SteppedTor> stepped) {
  WalletServices services = failing_services(std::make_shared<ServiceCalls>(), "no backend here");
  services.start_tor = [stepped](const tor::BootstrapWatch& watch) -> talvo::Result<tor::TorRuntime> {
    for (std::size_t i = 0; i < stepped->readings.size(); ++i) {
      // Reading i needs i + 1 permissions. With two readings, the first lets 45 through, the
      // second lets 255 through and the third makes the start fail.
      stepped->wait_for(static_cast<int>(i) + 1);
      watch.on_status(stepped->readings[i]);
      // Raised only after on_status has returned, so a test that sees the new count knows the
      // reading was delivered.
      ++stepped->reported;
    }
    stepped->wait_for(static_cast<int>(stepped->readings.size()) + 1);
    return talvo::fail("Tor stopped here");
  };
  return services;
}

// Lets the next reading through and draws frames until the window shows it.
void next_reading(UiHarness& ui, SteppedTor& stepped) {
  // The new permission count is also the number of readings that must have been reported, so this
  // is called once for each reading, in order. One call too many would end the Tor start and then
  // wait until the deadline.
  const int target = ++stepped.allowed;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (stepped.reported < target) {
    // A fatal failure leaves only this helper. The callers wrap it in ASSERT_NO_FATAL_FAILURE,
    // which also ends the test.
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the reading was never reported";
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ui.frame();
}

// Fails the test when `record` reaches outside the window's header box.
void expect_inside_header(const WidgetRecord& record, ImVec2 size) {
  // `size` has to be the size the harness was built with, because the header box is scaled to it.
  const Rect header = map_design_rect(HEADER_BOX, {0, 0, size.x, size.y});
  EXPECT_GE(record.rect.x, header.x) << record.label;
  EXPECT_LE(record.rect.x + record.rect.width, header.x + header.width) << record.label << " at " << size.x;
  EXPECT_GE(record.rect.y, header.y) << record.label;
  EXPECT_LE(record.rect.y + record.rect.height, header.y + header.height) << record.label << " at " << size.y;
}

TEST(TorProgress, EachReadingShowsInTheHeaderWhileTheStatusStays) {
  struct Case {
    Language language;
    ImVec2 size;
    // Shown before any reading has arrived. `first` and `second` belong to the two readings, while
    // `status` has to stay unchanged beside them.
    const char* starting;
    const char* status;
    const char* first;
    const char* second;
    const char* final_status;
  };
  const Case cases[] = {
      {Language::English,
       {820, 460},
       "Tor bootstrap 0%",
       "Starting Snowflake → Tor…",
       "Tor bootstrap 45% · handshake_done",
       "Tor bootstrap 100% · loading_descriptors",
       "Wallet opened offline; sync failed: Tor stopped here"},
      {Language::Russian,
       {820, 460},
       "Загрузка Tor 0%",
       "Запуск Snowflake → Tor…",
       "Загрузка Tor 45% · handshake_done",
       "Загрузка Tor 100% · loading_descriptors",
       "Кошелёк открыт офлайн; синхронизация не выполнена: Tor stopped here"},
      {Language::English,
       {960, 540},
       "Tor bootstrap 0%",
       "Starting Snowflake → Tor…",
       "Tor bootstrap 45% · handshake_done",
       "Tor bootstrap 100% · loading_descriptors",
       "Wallet opened offline; sync failed: Tor stopped here"},
      {Language::Russian,
       {960, 540},
       "Загрузка Tor 0%",
       "Запуск Snowflake → Tor…",
       "Загрузка Tor 45% · handshake_done",
       "Загрузка Tor 100% · loading_descriptors",
       "Кошелёк открыт офлайн; синхронизация не выполнена: Tor stopped here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " at " + std::to_string(c.size.x));
    UiHarness ui(c.size);
    ui.app().language = c.language;
    ui.app().use_tor = true;
    auto stepped = std::make_shared<SteppedTor>();
    // Tor may read 255; the bar stops at its end.
    stepped->readings = {{45, "handshake_done"}, {255, "loading_descriptors"}};
    ui.app().services = stepped_services(stepped);
    set_passwords(ui.app(), "password1", "password1");
    // The language, route, services and passwords are all set before this call, because the job
    // starts working on its own thread from here.
    start_wallet_job(ui.app());

    // Before the first reading: 0% and an empty bar.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The job reaches the Tor start at a time of its own, so frames are drawn until it shows. The
    // 0% cannot be missed: the first reading waits for a permission not yet given.
    while (!ui.shows(c.starting)) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the Tor start never showed";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ui.frame();
    }
    ASSERT_TRUE(ui.find("tor_progress_fill"));
    // The fill is registered even when it is empty, so its width can be checked at 0.
    EXPECT_EQ(ui.find("tor_progress_fill")->rect.width, 0);

    ASSERT_NO_FATAL_FAILURE(next_reading(ui, *stepped));
    EXPECT_TRUE(ui.shows(c.first));
    EXPECT_FALSE(ui.shows(c.starting));
    EXPECT_EQ(ui.app().status, c.status);
    EXPECT_TRUE(ui.shows(c.status));
    auto bar = ui.find("tor_progress_bar");
    auto fill = ui.find("tor_progress_fill");
    ASSERT_TRUE(bar && fill);
    // The fill is 45% of the bar, within half a pixel: a bar 200 wide would have a fill of 90.
    EXPECT_NEAR(fill->rect.width, bar->rect.width * 0.45f, 0.5f);
    for (const char* name : {c.status, c.first, "tor_progress_bar"})
      expect_inside_header(*ui.find(name), c.size);

    ASSERT_NO_FATAL_FAILURE(next_reading(ui, *stepped));
    EXPECT_TRUE(ui.shows(c.second));
    // The reading of 255 is limited to 100%, so the fill is as wide as the bar and not 2.55 times
    // as wide.
    EXPECT_FLOAT_EQ(ui.find("tor_progress_fill")->rect.width, ui.find("tor_progress_bar")->rect.width);
    expect_inside_header(*ui.find(c.second), c.size);

    // The third permission lets the Tor start return its failure, whose text ends up in the final
    // status. The job must be idle before the next case replaces this harness.
    ++stepped->allowed;
    wait_until_idle(ui);
    ui.frame();
    EXPECT_EQ(ui.app().status, c.final_status);
    EXPECT_FALSE(ui.shows("tor_progress_bar")) << "the bar ends with the Tor start";
  }
}

TEST(TorProgress, TheDirectRouteShowsNoTorProgress) {
  UiHarness ui;
  ui.app().language = Language::English;
  ui.app().use_tor = false;
  // Both flags are shared with the lambda on the job's thread: `syncing` tells the test that the
  // sync was entered, `release` lets it end.
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto syncing = std::make_shared<std::atomic<bool>>(false);
  ui.app().services = failing_services(std::make_shared<ServiceCalls>(), "no backend here");
  ui.app().services.sync_direct =
      [release, syncing](chain::Wallet&, const network::CancelFlag&) -> talvo::Result<wallet::SyncSummary> {
    *syncing = true;
    // Holds the sync open while the test looks at the window. It ends by itself after 12000 × 5 ms
    // = 60 seconds, even if a failed assertion means that `release` is never set.
    for (int i = 0; i < 12000 && !*release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return talvo::fail("held");
  };
  set_passwords(ui.app(), "password1", "password1");
  start_wallet_job(ui.app());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!*syncing) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the sync never started";
    ui.frame();
    // Checked on each frame while waiting, so a bar that showed only briefly before the sync would
    // be noticed as well.
    EXPECT_FALSE(ui.shows("tor_progress_bar"));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The last frame of the loop may have been drawn before the sync began; this one shows the
  // window while the sync is held.
  ui.frame();
  EXPECT_FALSE(ui.shows("tor_progress_bar"));
  EXPECT_TRUE(ui.shows("Connecting directly…"));
  *release = true;
  // Lets the released job finish before the harness it works on is destroyed.
  wait_until_idle(ui);
}

TEST(TorProgress, TextNamesTheTagOnlyWhenTorGivesOne) {
  // An empty tag also drops the " · " before it.
  EXPECT_EQ(tor_progress_text(Language::English, {5, ""}), "Tor bootstrap 5%");
  EXPECT_EQ(tor_progress_text(Language::Russian, {100, "done"}), "Загрузка Tor 100% · done");
  // The text limits the percentage as the bar does, so 200 reads as 100%.
  EXPECT_EQ(tor_progress_text(Language::English, {200, "done"}), "Tor bootstrap 100% · done");
}

}  // namespace
}  // namespace app
