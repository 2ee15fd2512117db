// The receive window: RECEIVE opens it, its QR code reads back (with an
// independent decoder, from what the window paints) to exactly the payment
// link it shows, at the default and the smallest window size, and an amount
// it cannot read shows why instead of a code.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "app/screens/receive_window.h"
#include "painted_qr.h"
#include "ui_harness.h"
#include "wallet/amounts.h"

namespace app {
namespace {

using testing::make_open_wallet;
using testing::UiHarness;

// The window sizes the program opens at and shrinks to.
const ImVec2 DEFAULT_WINDOW{960, 540};
const ImVec2 SMALLEST_WINDOW{820, 460};

// A signet wallet open on the wallet screen, RECEIVE pressed.
struct ReceiveUi {
  // The order matters: the first frame draws the wallet screen so that the click can find RECEIVE
  // under its label in `language`, and the last frame draws the window that the click opened.
  explicit ReceiveUi(ImVec2 size = DEFAULT_WINDOW, Language language = Language::English) : ui(size) {
    ui.app().language = language;
    ui.app().open_wallet.emplace(make_open_wallet("ESPLORA · DIRECT", bitcoin::NetworkKind::Signet));
    ui.frame();
    ui.click(tr(language, texts::WALLET_RECEIVE));
    ui.frame();
  }
  // Reads through the open wallet, so it must not be called once a test has reset `open_wallet`.
  const std::string& address() { return ui.app().open_wallet->receive_address; }
  UiHarness ui;
};

// The cast to unsigned char is needed because std::toupper is undefined for negative values, which
// a plain char may hold.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Touching edges count as inside, so a window that exactly fills the outer rectangle passes.
bool inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

// Starts from leftovers, an open support window and an old amount, to show that RECEIVE closes the
// one and clears the other. The state is checked straight after the click; the widgets need one
// more frame to be drawn.
TEST(ReceiveWindow, ReceiveKeepsItsStatusAndOpensTheWindowWithoutAnAmount) {
  UiHarness ui;
  ui.app().language = Language::English;
  ui.app().open_wallet.emplace(make_open_wallet("ESPLORA · DIRECT", bitcoin::NetworkKind::Signet));
  ui.app().support_open = true;
  ui.app().receive_amount = "0.5";  // left from an earlier request
  ui.frame();
  ui.click("RECEIVE");
  EXPECT_EQ(ui.app().status, "Receive address is shown above");
  EXPECT_FALSE(ui.app().support_open);
  EXPECT_TRUE(ui.app().receive_open);
  EXPECT_EQ(ui.app().receive_amount, "");
  ui.frame();
  EXPECT_TRUE(ui.shows("Receive Bitcoin"));
  EXPECT_TRUE(ui.shows("receive_qr"));
  EXPECT_TRUE(ui.shows("receive_window_address"));
  EXPECT_TRUE(ui.shows("receive_amount"));
}

TEST(ReceiveWindow, CodeReadsBackToTheLinkItShowsAtBothWindowSizes) {
  if (!testing::zbar_available()) GTEST_SKIP() << "zbarimg not installed";
  for (const ImVec2 size : {DEFAULT_WINDOW, SMALLEST_WINDOW}) {
    for (const Language language : {Language::English, Language::Russian}) {
      ReceiveUi r(size, language);
      // Only the scheme and the address are in upper case; the "?amount=" part added below stays
      // in lower case, and the decoded text must match exactly.
      const std::string request = "BITCOIN:" + upper(r.address());
      const struct {
        const char* typed;
        std::string link;
      } cases[] = {
          {"", request},
          {"0.001", request + "?amount=0.001"},
          {" 1,50 ", request + "?amount=1.5"},
          {"0.00000001", request + "?amount=0.00000001"},
          {"21000000", request + "?amount=21000000"},
      };
      // The link carries a normalised amount, not the typed text: " 1,50 " loses its spaces, takes
      // a point for the comma and drops the last zero, giving 1.5. One satoshi stays 0.00000001,
      // without an exponent.
      for (const auto& c : cases) {
        const std::string name = std::to_string(static_cast<int>(size.y)) + " \"" + c.typed + "\"";
        r.ui.app().receive_amount = c.typed;
        r.ui.frame();
        EXPECT_TRUE(r.ui.shows(c.link)) << name;
        // The rectangle comes from the frame just drawn, the same one whose triangles the decoder
        // is given, so no other frame may run in between.
        const auto qr = r.ui.find("receive_qr");
        ASSERT_TRUE(qr) << name;
        EXPECT_EQ(testing::decode_painted_code(qr->rect), c.link) << name;
        // The whole window stays inside the program's window.
        const auto window = r.ui.find(tr(language, texts::RECEIVE_TITLE));
        ASSERT_TRUE(window) << name;
        EXPECT_TRUE(inside(window->rect, {0, 0, size.x, size.y})) << name;
      }
    }
  }
}

// Goes through the real input field, where the test above sets the amount directly in the app
// state.
TEST(ReceiveWindow, TypedAmountChangesTheCode) {
  if (!testing::zbar_available()) GTEST_SKIP() << "zbarimg not installed";
  ReceiveUi r;
  r.ui.click("receive_amount");
  r.ui.type("0.25");
  r.ui.frame();  // the code above the field shows it from the next frame on
  const std::string link = "BITCOIN:" + upper(r.address()) + "?amount=0.25";
  EXPECT_TRUE(r.ui.shows(link));
  EXPECT_EQ(testing::decode_painted_code(r.ui.find("receive_qr")->rect), link);
}

TEST(ReceiveWindow, AnAmountItCannotReadShowsWhyAndNoCode) {
  for (const Language language : {Language::English, Language::Russian}) {
    ReceiveUi r(DEFAULT_WINDOW, language);
    // These fail for different reasons: no number, zero, a negative, nine decimals (less than one
    // satoshi), one satoshi above 21 million, and an exponent.
    for (const char* typed : {"abc", "0", "-1", "0.000000001", "21000000.00000001", "1e3"}) {
      r.ui.app().receive_amount = typed;
      r.ui.frame();
      EXPECT_FALSE(r.ui.shows("receive_qr")) << typed;
      // The expected text is built from the parser's own message, so rewording that error does not
      // break the test. Taking error() requires that each input above really fails to parse.
      const std::string why = std::string(tr(language, texts::STATUS_AMOUNT_ERROR)) + ": " +
                              wallet::parse_btc_amount(typed).error().message;
      EXPECT_TRUE(r.ui.shows(why)) << typed << ": " << why;
      EXPECT_FALSE(r.ui.registry_holds_text("BITCOIN:")) << typed;
      EXPECT_FALSE(r.ui.shows(tr(language, texts::RECEIVE_COPY_LINK))) << typed;
      // The address and its button stay.
      EXPECT_TRUE(r.ui.shows("receive_window_address")) << typed;
      EXPECT_TRUE(r.ui.shows(tr(language, texts::RECEIVE_COPY))) << typed;
    }
    // Emptying the field brings the code back, without an amount.
    r.ui.app().receive_amount = "  ";
    // Blanks alone count as no amount, not as an unreadable one.
    r.ui.frame();
    EXPECT_TRUE(r.ui.shows("receive_qr"));
    EXPECT_TRUE(r.ui.shows("BITCOIN:" + upper(r.address())));
  }
}

TEST(ReceiveWindow, CopyTakesTheAddressAndCopyLinkTheLink) {
  ReceiveUi r;
  // Known text is put in the clipboard first, so the comparison after COPY can only pass if the
  // button replaced it.
  ImGui::SetClipboardText("something else");
  EXPECT_FALSE(r.ui.shows("COPY LINK")) << "no link worth copying without an amount";
  r.ui.click("COPY");
  EXPECT_STREQ(ImGui::GetClipboardText(), r.address().c_str());
  EXPECT_EQ(r.ui.app().status, "Address copied");

  r.ui.app().receive_amount = "0.0005";
  // COPY LINK is there only while an amount is set, so a frame has to draw it before it can be
  // clicked.
  r.ui.frame();
  r.ui.click("COPY LINK");
  EXPECT_EQ(std::string(ImGui::GetClipboardText()), "BITCOIN:" + upper(r.address()) + "?amount=0.0005");
  EXPECT_EQ(r.ui.app().status, "Payment link copied");
}

// The Russian texts are written out here instead of fetched with tr(), so a wrong entry in the
// text table fails the test.
TEST(ReceiveWindow, TextsFollowTheLanguage) {
  ReceiveUi r(DEFAULT_WINDOW, Language::Russian);
  for (const char* text : {"Получить Bitcoin", "КОПИРОВАТЬ", "Сумма, BTC (необязательно)"}) {
    EXPECT_TRUE(r.ui.shows(text)) << text;
  }
  r.ui.app().receive_amount = "1";
  r.ui.frame();
  EXPECT_TRUE(r.ui.shows("КОПИРОВАТЬ ССЫЛКУ"));
  r.ui.click("КОПИРОВАТЬ ССЫЛКУ");
  EXPECT_EQ(r.ui.app().status, "Ссылка на оплату скопирована");
}

// Each block opens a window of its own, since every way of closing leaves nothing for the next one
// to close.
TEST(ReceiveWindow, ClosesWithItsButtonEscapeAndTheWallet) {
  {
    ReceiveUi r;
    r.ui.click("receive_close");
    EXPECT_FALSE(r.ui.app().receive_open);
  }
  {
    ReceiveUi r;
    r.ui.press_key(ImGuiKey_Escape);
    EXPECT_FALSE(r.ui.app().receive_open);
  }
  {
    ReceiveUi r;
    r.ui.app().open_wallet.reset();
    // The wallet is removed behind the window's back, so it takes a drawn frame for the window to
    // notice and close.
    r.ui.frame();
    EXPECT_FALSE(r.ui.app().receive_open);
    EXPECT_FALSE(r.ui.shows("Receive Bitcoin"));
  }
}

// The result has two levels: the outer one says whether the text could be read, the inner one
// whether it holds an amount. Blank text is therefore a success holding nullopt, and " 0,5 " gives
// 50,000,000 satoshis.
TEST(ReceiveWindow, RequestedAmountReadsAsTheSendDialogsAmount) {
  const struct {
    const char* typed;
    std::optional<std::uint64_t> sats;
  } cases[] = {{"", std::nullopt}, {" \t", std::nullopt}, {" 0,5 ", 50'000'000}, {"0.00000001", 1}};
  for (const auto& c : cases) {
    const auto amount = requested_amount(c.typed);
    ASSERT_TRUE(amount) << c.typed;
    EXPECT_EQ(*amount, c.sats) << c.typed;
  }
  // A unit after the number makes the text unreadable; it is not ignored.
  EXPECT_FALSE(requested_amount("0.5 BTC"));
}

}  // namespace
}  // namespace app
