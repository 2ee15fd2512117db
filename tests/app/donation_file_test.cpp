// Reading and writing the donation address file.
#include "app/donation_file.h"

#include "app/app_paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "donation_file_fixture.h"

namespace app {
namespace {

using DonationFile = testing::DonationFolder;

// Every case goes through the same file, which write() truncates on opening, so nothing of a
// longer earlier case is left behind a shorter one.
TEST_F(DonationFile, ReadTrimsOrGivesEmpty) {
  struct Case {
    const char* name;
    std::string content;
    std::string expected;
  };
  // Trimming touches the ends only, and by code point: U+00A0, U+3000 and U+2028 take two or three
  // bytes each. Ill-formed UTF-8 rejects the whole content instead of keeping the good prefix, so
  // "bc1q" followed by 0xff gives "", not "bc1q".
  const Case cases[] = {
      {"plain address", "bc1qaddress", "bc1qaddress"},
      {"trailing line break", "bc1qaddress\n", "bc1qaddress"},
      {"windows line break", "bc1qaddress\r\n", "bc1qaddress"},
      {"surrounding spaces and tabs", " \t bc1qaddress  ", "bc1qaddress"},
      {"only spaces and line breaks", "  \n\r\n \t ", ""},
      {"empty file", "", ""},
      {"inner spaces kept", " a b ", "a b"},
      {"unicode spaces trimmed", "\u00a0\u3000bc1q\u2028", "bc1q"},
      {"cyrillic text kept", " адрес ", "адрес"},
      {"invalid utf-8", "bc1q\xff\xfe", ""},
      {"truncated utf-8 sequence", "bc1q\xd0", ""},
      {"utf-16 surrogate encoded in utf-8", "\xed\xa0\x80", ""},
      {"overlong encoding", "\xc0\xaf", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_donation_address(write(c.content)), c.expected) << c.name;
  }
}

TEST_F(DonationFile, MissingFileGivesEmpty) { EXPECT_EQ(read_donation_address(dir_ / "absent.txt"), ""); }

TEST_F(DonationFile, DirectoryGivesEmpty) { EXPECT_EQ(read_donation_address(dir_), ""); }

// One byte over the limit. The content is plain ASCII, so nothing but its size can make the result
// empty.
TEST_F(DonationFile, OversizedFileGivesEmpty) {
  EXPECT_EQ(read_donation_address(write(std::string(DONATION_FILE_MAX_BYTES + 1, 'a'))), "");
}

// The second address is 10 bytes and the first 20, so a save that overwrote without truncating
// would leave "ess-longer" at the end.
TEST_F(DonationFile, WriteCreatesFoldersAndReplacesContent) {
  const std::filesystem::path path = dir_ / "data" / "nested" / "donation_address.txt";
  ASSERT_TRUE(write_donation_address(path, "first-address-longer"));
  ASSERT_TRUE(write_donation_address(path, "bc1qsecond"));
  // Read raw first, since read_donation_address would trim away a stray line break and hide it.
  std::ifstream in(path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "bc1qsecond");
  EXPECT_EQ(read_donation_address(path), "bc1qsecond");
}

TEST_F(DonationFile, WriteFailsWhenParentIsAFile) {
  // Puts a regular file where the next path needs a folder, so the parent cannot be created.
  write("x");
  auto result = write_donation_address(dir_ / "donation_address.txt" / "child.txt", "bc1q");
  EXPECT_FALSE(result);
}

}  // namespace
}  // namespace app

namespace app {
namespace {

TEST(AppPaths, DataFilesLiveBesideTheExecutable) {
  const std::filesystem::path base = app_base_dir();
  // The running test program itself marks the folder as the right one.
  EXPECT_TRUE(std::filesystem::exists(base / ("talvo_app_tests" TALVO_EXECUTABLE_SUFFIX)));
  EXPECT_EQ(vault_path(), base / "data" / "talvo.wallet");
  EXPECT_EQ(donation_address_path(), base / "data" / "donation_address.txt");
}

TEST(AppPaths, VaultExistsForAnyKindOfEntry) {
  talvo::test::TempFolder dir{"paths"};
  override_app_base_dir(dir.path);
  EXPECT_FALSE(vault_exists());
  std::filesystem::create_directories(dir.path / "data" / "talvo.wallet");  // a folder in its place
  EXPECT_TRUE(vault_exists());
  // The override outlasts this test's folder object, so it is cleared for whatever runs next in
  // the process.
  override_app_base_dir({});
}

}  // namespace
}  // namespace app
