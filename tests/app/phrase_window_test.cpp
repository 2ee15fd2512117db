// The recovery phrase shown again from the wallet screen: the password is
// checked against the vault on a worker thread, the words appear numbered,
// closing the window (or the wallet) drops them, a wrong password shows
// nothing; and the backup window's words are numbered too.
#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <optional>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/frame.h"
#include "app/screens/phrase_window.h"
#include "app_test_support.h"
#include "wallet/vault_phrase.h"

namespace app {
namespace {

using testing::TEST_PHRASE;
using testing::UiHarness;

struct LanguageTexts {
  Language language;
  const char* show_button;
  const char* title;
  const char* reveal;
  const char* close;
  const char* wrong;
};

const LanguageTexts ENGLISH{Language::English,
                            "SHOW PHRASE",
                            "Wallet recovery phrase",
                            "SHOW",
                            "CLOSE",
                            "Error: wrong password or damaged wallet file"};
const LanguageTexts RUSSIAN{
    Language::Russian, "ПОКАЗАТЬ ФРАЗУ", "Seed-фраза кошелька",
    "ПОКАЗАТЬ",        "ЗАКРЫТЬ",        "Ошибка: wrong password or damaged wallet file"};

// Looks a widget up in the last frame's registry.
struct UiHarnessView {
  static std::optional<WidgetRecord> find(std::string_view label) {
    for (const WidgetRecord& record : widget_registry()) {
      if (record.label == label) return record;
    }
    return std::nullopt;
  }
};

// Draws frames until `done` holds; fails the test after a minute.
template <class Condition>
void frame_until(UiHarness& ui, Condition done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the condition never came true";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ui.frame();
  }
  ui.frame();
}

// An open wallet of TEST_PHRASE whose vault, under "password1", is on disk.
void open_test_wallet(UiHarness& ui, Language language) {
  ui.app().language = language;
  ASSERT_NO_FATAL_FAILURE(testing::write_test_vault());
  ui.app().open_wallet.emplace(testing::make_open_wallet("ESPLORA · DIRECT", bitcoin::NetworkKind::Signet));
  ui.frame();
}

// Opens the window and types `password` into its field.
void ask_with(UiHarness& ui, const LanguageTexts& texts, std::string_view password) {
  ui.click(texts.show_button);
  ui.frame();
  ASSERT_TRUE(ui.shows(texts.title));
  ui.click("phrase_password");
  ui.type(password);
  ui.click(texts.reveal);
}

// The named widgets of the last frame lie inside the window.
void expect_inside(ImVec2 size, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    const auto widget = UiHarnessView::find(name);
    ASSERT_TRUE(widget) << name;
    EXPECT_GE(widget->rect.x, 0) << name;
    EXPECT_GE(widget->rect.y, 0) << name;
    EXPECT_LE(widget->rect.x + widget->rect.width, size.x) << name << " at " << size.x;
    EXPECT_LE(widget->rect.y + widget->rect.height, size.y) << name << " at " << size.y;
  }
}

TEST(PhraseWindow, RightPasswordShowsTheWordsNumberedUntilClosed) {
  for (const LanguageTexts* texts : {&ENGLISH, &RUSSIAN}) {
    for (ImVec2 size : {ImVec2{820, 460}, ImVec2{960, 540}}) {
      SCOPED_TRACE(std::string(texts->title) + " at " + std::to_string(size.x));
      UiHarness ui(size);
      ASSERT_NO_FATAL_FAILURE(open_test_wallet(ui, texts->language));
      ASSERT_NO_FATAL_FAILURE(ask_with(ui, *texts, "password1"));
      ASSERT_NO_FATAL_FAILURE(frame_until(ui, [&] { return !ui.app().phrase_window.check; }));

      EXPECT_TRUE(ui.shows_secret(TEST_PHRASE));
      EXPECT_FALSE(ui.registry_holds_text("abandon"));
      EXPECT_TRUE(ui.app().phrase_window.password.empty()) << "the typed password is wiped once checked";
      for (int n = 1; n <= 12; ++n) EXPECT_TRUE(ui.shows(std::to_string(n) + ".")) << n;
      EXPECT_FALSE(ui.shows("13."));
      // Rows of four in reading order.
      const Rect one = ui.find("1.")->rect, two = ui.find("2.")->rect, five = ui.find("5.")->rect;
      EXPECT_EQ(two.y, one.y);
      EXPECT_GT(two.x, one.x);
      EXPECT_EQ(five.x, one.x);
      EXPECT_GT(five.y, one.y);
      expect_inside(size, {texts->title, texts->show_button, "shown_phrase", "12.", texts->close});

      ui.click(texts->close);
      ui.frame();
      EXPECT_FALSE(ui.app().phrase_window.open);
      EXPECT_FALSE(ui.app().phrase_window.phrase) << "closing drops the words";
      EXPECT_FALSE(ui.shows_secret(TEST_PHRASE));
      EXPECT_FALSE(ui.shows(texts->title));
      EXPECT_TRUE(ui.app().open_wallet) << "the wallet stays open";
    }
  }
}

TEST(PhraseWindow, WrongPasswordSaysSoAndShowsNothing) {
  for (const LanguageTexts* texts : {&ENGLISH, &RUSSIAN}) {
    SCOPED_TRACE(texts->title);
    UiHarness ui({820, 460});
    ASSERT_NO_FATAL_FAILURE(open_test_wallet(ui, texts->language));
    ASSERT_NO_FATAL_FAILURE(ask_with(ui, *texts, "password2"));
    ASSERT_NO_FATAL_FAILURE(frame_until(ui, [&] { return !ui.app().phrase_window.check; }));
    EXPECT_TRUE(ui.shows(texts->wrong));
    EXPECT_FALSE(ui.app().phrase_window.phrase);
    EXPECT_FALSE(ui.shows_secret(TEST_PHRASE));
    EXPECT_FALSE(ui.shows("1."));
    EXPECT_TRUE(ui.shows(texts->title)) << "the window stays for another try";
    expect_inside({820, 460}, {texts->title, texts->wrong, texts->reveal, "phrase_password"});
  }
}

// The check runs on a thread of its own: while it is held the window keeps
// drawing frames with its button waiting, and the right answer then shows.
TEST(PhraseWindow, TheVaultIsReadOffTheGuiThread) {
  UiHarness ui;
  ASSERT_NO_FATAL_FAILURE(open_test_wallet(ui, Language::English));
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto reader = std::make_shared<std::atomic<std::thread::id>>();
  ui.app().services.read_phrase = [release, reader](const std::filesystem::path& path,
                                                    std::string_view password) {
    *reader = std::this_thread::get_id();
    for (int i = 0; i < 12000 && !*release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return wallet::read_vault_phrase(path, password);
  };
  ASSERT_NO_FATAL_FAILURE(ask_with(ui, ENGLISH, "password1"));
  ASSERT_NO_FATAL_FAILURE(frame_until(ui, [&] { return *reader != std::thread::id(); }));
  EXPECT_NE(reader->load(), std::this_thread::get_id());
  for (int i = 0; i < 5; ++i) ui.frame();
  ASSERT_TRUE(ui.find("CHECKING…"));
  EXPECT_FALSE(ui.find("CHECKING…")->enabled);
  EXPECT_FALSE(ui.shows_secret(TEST_PHRASE));
  // No input comes while the user waits: the window must wake on its own.
  EXPECT_EQ(repaint_after_ms(ui.app()), JOB_POLL_INTERVAL_MS);
  *release = true;
  ASSERT_NO_FATAL_FAILURE(frame_until(ui, [&] { return !ui.app().phrase_window.check; }));
  EXPECT_TRUE(ui.shows_secret(TEST_PHRASE));
  EXPECT_LT(repaint_after_ms(ui.app()), 0);
}

// Closing by the title bar or closing the wallet drops the words too.
TEST(PhraseWindow, TitleBarAndSyncCloseItAndDropTheWords) {
  for (const char* closer : {"phrase_close", "wallet closed"}) {
    SCOPED_TRACE(closer);
    UiHarness ui;
    ASSERT_NO_FATAL_FAILURE(open_test_wallet(ui, Language::English));
    ASSERT_NO_FATAL_FAILURE(ask_with(ui, ENGLISH, "password1"));
    ASSERT_NO_FATAL_FAILURE(frame_until(ui, [&] { return !ui.app().phrase_window.check; }));
    ASSERT_TRUE(ui.shows_secret(TEST_PHRASE));
    if (std::string_view(closer) == "wallet closed") {
      // What SYNC (and a new job) do to the open wallet.
      ui.app().open_wallet.reset();
    } else {
      ui.click(closer);
    }
    ui.frame();
    EXPECT_FALSE(ui.app().phrase_window.open);
    EXPECT_FALSE(ui.app().phrase_window.phrase);
    EXPECT_FALSE(ui.shows_secret(TEST_PHRASE));
  }
}

TEST(BackupWindow, TheNewPhraseIsNumberedUnderTheSameInstruction) {
  // The 24-word test phrase of all-zero entropy: its words appear in no label.
  std::string words;
  for (int i = 0; i < 23; ++i) words += "abandon ";
  words += "art";
  for (Language language : {Language::English, Language::Russian}) {
    for (ImVec2 size : {ImVec2{820, 460}, ImVec2{960, 540}}) {
      UiHarness ui(size);
      ui.app().language = language;
      ui.app().backup_phrase = platform::SecretBuffer::copy_of(words);
      ui.app().backup_open = true;
      ui.frame();
      ui.frame();
      EXPECT_TRUE(ui.shows(tr(language, texts::BACKUP_INSTRUCTION)));
      EXPECT_TRUE(ui.shows_secret(words));
      EXPECT_FALSE(ui.registry_holds_text("abandon"));
      for (int n = 1; n <= 24; ++n) EXPECT_TRUE(ui.shows(std::to_string(n) + ".")) << n;
      EXPECT_EQ(ui.find("21.")->rect.x, ui.find("1.")->rect.x);
      expect_inside(size, {tr(language, texts::BACKUP_TITLE), "backup_phrase", "24.",
                           tr(language, texts::BACKUP_DONE)});
    }
  }
}

}  // namespace
}  // namespace app
