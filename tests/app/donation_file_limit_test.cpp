// The donation address file when the file system stops a save part-way, made
// with a process file-size limit (RLIMIT_FSIZE, which Windows does not have).
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/donation_file.h"
#include "donation_file_fixture.h"

namespace app {
namespace {

using DonationFileLimit = testing::DonationFolder;

// The file system stops the save part-way (here: a file-size limit below the
// new address's length). The old address must survive whole, with no part of
// the new one and no temporary file left beside it.
TEST_F(DonationFileLimit, AFailedSaveLeavesTheOldAddressWhole) {
  const std::filesystem::path path = write("bc1qoldaddress");
  const std::string longer(64, 'q');
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 16;
  // Without this the limit would end the process instead of failing the write.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto result = write_donation_address(path, longer);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_FALSE(result);
  std::ifstream in(path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "bc1qoldaddress");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"donation_address.txt"});
}

}  // namespace
}  // namespace app
