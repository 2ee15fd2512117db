// The support dialog driven through the headless harness, and its QR code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/app_paths.h"
#include "app/ui/qr_code.h"
#include "painted_qr.h"
#include "platform/file_io.h"
#include "ui_harness.h"

namespace app {
namespace {

using testing::UiHarness;

// Reads in binary mode, so a trailing newline is compared as it is stored. A file that cannot be
// opened also gives an empty string, so a missing file has to be checked with exists().
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The harness with the support dialog open.
struct SupportUi : UiHarness {
  // A non-empty file_content becomes the stored address the dialog starts with; the default leaves
  // no address file. The frames run after the flag is set, so the dialog's widgets are registered
  // before a test looks for them.
  explicit SupportUi(const std::string& file_content = "") : UiHarness({960, 540}, file_content) {
    app().support_open = true;
    frame();
    frame();
  }
};

TEST(SupportWindow, EntryModeWhenNoAddress) {
  SupportUi ui;
  // The labels are Russian because that is the harness's language until a test sets another.
  EXPECT_TRUE(ui.shows("Поддержать TALVO WALLET"));
  EXPECT_TRUE(ui.shows("donation_input"));
  EXPECT_TRUE(ui.shows("СОХРАНИТЬ АДРЕС"));
  EXPECT_FALSE(ui.shows("QR"));
}

TEST(SupportWindow, SavingBlankEntryIsRefused) {
  SupportUi ui;
  // Blanks and a line feed trim to nothing, which counts as no address. The refusal must come
  // before anything is written, so no file may appear.
  ui.app().donation_input = "  \n ";
  ui.click("СОХРАНИТЬ АДРЕС");
  EXPECT_EQ(ui.app().status, "Адрес не указан");
  EXPECT_EQ(ui.app().donation_address, "");
  EXPECT_FALSE(std::filesystem::exists(donation_address_path()));
}

TEST(SupportWindow, TypedAddressIsSavedTrimmedAndCreatesDataFolder) {
  SupportUi ui;
  // Makes sure the folder is really missing; otherwise the save below would not prove that it gets
  // created.
  ASSERT_FALSE(std::filesystem::exists(ui.base_dir / "data"));
  // The click gives the field the keyboard focus that typing needs.
  ui.click("donation_input");
  ui.type("  bc1qdonation  ");
  EXPECT_EQ(ui.app().donation_input, "  bc1qdonation  ");
  ui.click("СОХРАНИТЬ АДРЕС");
  EXPECT_EQ(ui.app().status, "Адрес донатов сохранён");
  EXPECT_EQ(ui.app().donation_address, "bc1qdonation");
  EXPECT_EQ(ui.app().donation_input, "  bc1qdonation  ");  // the entry keeps its spaces
  // The file holds the trimmed address alone, with no newline added.
  EXPECT_EQ(read_file(donation_address_path()), "bc1qdonation");
  // The dialog changes from entry to display on the next frame, because it now finds an address.
  ui.frame();
  EXPECT_TRUE(ui.shows("Добровольный BTC-донат"));
  EXPECT_TRUE(ui.shows("QR"));
}

TEST(SupportWindow, UnwritableFolderReportsAndKeepsAddress) {
  SupportUi ui;
  // A regular file takes the name of the data folder, so the folder cannot be created and the save
  // fails. The temporary stream closes at the end of the statement, so the file is complete before
  // the click.
  std::ofstream(ui.base_dir / "data") << "a file where the folder should be";
  ui.app().donation_input = "bc1qdonation";
  ui.app().language = Language::English;
  // Draws the dialog in English, so that the button is registered under the label clicked next.
  ui.frame();
  ui.click("SAVE ADDRESS");
  EXPECT_EQ(ui.app().status, "Could not save address");
  EXPECT_EQ(ui.app().donation_address, "");
}

TEST(SupportWindow, DisplayModeCopiesStoredAddressAndChangeKeepsFile) {
  // The stored text ends in a newline, which must not reach the clipboard: the copy below is
  // "bc1qstored".
  SupportUi ui("bc1qstored\n");
  ui.app().donation_input = "something typed";
  EXPECT_TRUE(ui.shows("Добровольный BTC-донат"));
  auto qr = ui.find("QR");
  ASSERT_TRUE(qr);
  EXPECT_FLOAT_EQ(qr->rect.width, 220);
  EXPECT_FLOAT_EQ(qr->rect.height, 220);

  // Copying here gives no status message, so the status must be the same before and after.
  const std::string status_before = ui.app().status;
  ui.click("КОПИРОВАТЬ");
  EXPECT_STREQ(ImGui::GetClipboardText(), "bc1qstored");
  EXPECT_EQ(ui.app().status, status_before);

  ui.click("ИЗМЕНИТЬ АДРЕС");
  // Changing the address only clears it in memory, which brings the entry form back. The file
  // keeps its bytes, newline included.
  EXPECT_EQ(ui.app().donation_address, "");
  EXPECT_EQ(read_file(donation_address_path()), "bc1qstored\n");  // untouched
  ui.frame();
  EXPECT_TRUE(ui.shows("donation_input"));
  EXPECT_EQ(ui.app().donation_input, "something typed");
}

TEST(SupportWindow, CloseControlClearsTheFlag) {
  SupportUi ui;
  auto window = ui.find("Поддержать TALVO WALLET");
  auto close = ui.find("support_close");
  ASSERT_TRUE(window && close);
  // Registered where the title bar draws it: at the window's top right corner.
  EXPECT_NEAR(close->rect.x + close->rect.width, window->rect.x + window->rect.width, 1.0f);
  EXPECT_NEAR(close->rect.y, window->rect.y, 1.0f);
  ui.click("support_close");
  EXPECT_FALSE(ui.app().support_open);
}

TEST(QrCode, SquareIsAlways220AndModulesShrinkWithLength) {
  // Each length gets a fresh dialog, and the square must stay 220 wide and high for 4, 200 and
  // 1500 characters.
  for (std::string address : {std::string("bc1q"), std::string(200, 'a'), std::string(1500, 'b')}) {
    SupportUi ui;
    ui.app().donation_address = address;
    ui.frame();
    auto qr = ui.find("QR");
    ASSERT_TRUE(qr) << address.size();
    EXPECT_FLOAT_EQ(qr->rect.width, 220);
    EXPECT_FLOAT_EQ(qr->rect.height, 220);
  }
  auto small = encode_qr("bc1q");
  auto large = encode_qr(std::string(1500, 'b'));
  ASSERT_TRUE(small && large);
  // More modules in the same 220 square means that each module is drawn smaller.
  EXPECT_LT(small->size, large->size);
}

TEST(QrCode, TooLongTextShowsQrErrorButStaysSaved) {
  SupportUi ui;
  ui.app().donation_address = std::string(3000, 'x');  // beyond version 40 at level M
  ui.frame();
  EXPECT_TRUE(ui.shows("QR error"));
  // Holds although "QR error" is on screen, because shows() matches a whole label and not a part
  // of it.
  EXPECT_FALSE(ui.shows("QR"));
  EXPECT_FALSE(encode_qr(std::string(3000, 'x')));
}

TEST(QrCode, SmallestVersionAtLevelM) {
  // 42 alphanumeric characters: version 2 at level M holds 38, version 3
  // holds 61, so the code is version 3 (29 modules). At level L version 2
  // (47) would do, so a lower level would show as 25 modules.
  auto qr = encode_qr("BC1QAR0SRRR7XFKVY5L643LYDNW9RE59GTZZWF5MDQ");
  ASSERT_TRUE(qr);
  // A code has 17 + 4 × version modules on a side, here 17 + 12 = 29.
  EXPECT_EQ(qr->size, 29);
}

TEST(QrCode, ModuleGeometryHasQuietZoneAndOverlap) {
  // Modules are stored row by row, so row 20, column 20 is at index 20 * 21 + 20 = 440. Only two
  // opposite corners are dark, so exactly two rectangles are expected.
  QrModules qr{21, std::vector<bool>(21 * 21, false)};
  qr.dark[0] = true;                                   // row 0, column 0
  qr.dark[20 * 21 + 20] = true;                        // last module
  auto rects = qr_dark_module_rects(qr, 10, 20, 232);  // module = 232 / 29 = 8
  ASSERT_EQ(rects.size(), 2u);
  // The 29 in the module size is 21 modules plus a quiet zone of 4 on both sides. The first module
  // therefore starts 4 * 8 = 32 pixels in, at x 42 and y 52.
  EXPECT_FLOAT_EQ(rects[0].x, 10 + 4 * 8);
  EXPECT_FLOAT_EQ(rects[0].y, 20 + 4 * 8);
  // A quarter pixel wider than the module, so that neighbouring dark modules overlap and no light
  // seam shows between them.
  EXPECT_FLOAT_EQ(rects[0].width, 8.25f);
  // Column 20 plus 4 quiet modules is 24, so the last module starts at 10 + 192 = 202.
  EXPECT_FLOAT_EQ(rects[1].x, 10 + 24 * 8);
  EXPECT_FLOAT_EQ(rects[1].y, 20 + 24 * 8);
}

// Paints the code as the dialog does and reads it back with zbarimg, an
// independent decoder.
TEST(QrCode, PaintedCodeDecodesWithZbar) {
  if (!testing::zbar_available()) GTEST_SKIP() << "zbarimg not installed";
  const std::string text = "bc1qxy2kgdygjrsqtzq2n0yrf2493p83kkfjhx0wlh";
  auto qr = encode_qr(text);
  ASSERT_TRUE(qr);
  constexpr int side = 220;
  // Starts all white, so the quiet zone that the decoder needs is there without being painted.
  testing::GreyPicture picture{side, side, std::vector<unsigned char>(side * side, 255)};
  for (const Rect& r : qr_dark_module_rects(*qr, 0, 0, side)) {
    // The casts cut fractional edges down to whole pixels, and the limits on x and y keep the
    // loops from writing past the last column or row.
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height) && y < side; ++y) {
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width) && x < side; ++x) {
        picture.pixels[y * side + x] = 0;
      }
    }
  }
  EXPECT_EQ(testing::zbar_decode(picture), text);
}

// The dialog's own painting, as the renderer gets it, reads back too.
TEST(QrCode, TheDialogsPaintedCodeDecodesWithZbar) {
  if (!testing::zbar_available()) GTEST_SKIP() << "zbarimg not installed";
  SupportUi ui("bc1qxy2kgdygjrsqtzq2n0yrf2493p83kkfjhx0wlh");
  auto qr = ui.find("QR");
  ASSERT_TRUE(qr);
  // Reads the frame drawn last, so no other frame may come between find() and this call.
  EXPECT_EQ(testing::decode_painted_code(qr->rect), "bc1qxy2kgdygjrsqtzq2n0yrf2493p83kkfjhx0wlh");
}

}  // namespace
}  // namespace app
