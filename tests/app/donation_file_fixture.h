// A fresh folder for the donation address file tests, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "temp_folder.h"

namespace app::testing {

class DonationFolder : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = talvo::test::create_temp_folder("donation"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The file with `content`, as another program might have left it.
  std::filesystem::path write(const std::string& content) {
    std::filesystem::path path = dir_ / "donation_address.txt";
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  std::filesystem::path dir_;
};

}  // namespace app::testing
