// The fixture of the runtime location tests: three places a test can fill,
// with the variables and current folder pointing at them.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "tor/runtime_location.h"
#include "tor_test_support.h"

namespace tor_test {

using talvo::test::utf8_path;

// Three places a test can fill: the TALVO_WALLET_HOME root, the current folder
// (third root) and the user data folder holding the working copy.
class RuntimeLocation : public ::testing::Test {
 public:
  TempFolder temp{"locate"};
  fs::path home = temp.path / "home";
  fs::path current = temp.path / "current";
  fs::path data = temp.path / "data";
  fs::path copy = data / "TALVO_WALLET" / "tor8";
  ScopedEnvironment home_variable{"TALVO_WALLET_HOME", home};
  ScopedEnvironment data_variable{std::string(platform::USER_DATA_VARIABLE), data};
  std::optional<ScopedCurrentFolder> in_current;

  void SetUp() override {
    fs::create_directories(home);
    fs::create_directories(current);
    in_current.emplace(current);
    // The executable's folder is the second root; it must hold nothing.
    ASSERT_FALSE(fs::exists(fs::path(TALVO_BINARY_DIR) / "tests" / "tor" / "runtime"));
  }

  // ROOT/runtime/tor with the two programs; `tag` marks whose copy it is.
  // The paths below ROOT/runtime/tor are UTF-8.
  static void make_runtime(const fs::path& root, const std::string& tag,
                           const std::string& tor_path = TOR_NAME,
                           const std::string& lyrebird_path = "pluggable_transports/" + LYREBIRD_NAME) {
    const fs::path source = root / "runtime" / "tor";
    if (!tor_path.empty()) write_file(source / utf8_path(tor_path), "tor from " + tag, true);
    if (!lyrebird_path.empty()) write_file(source / utf8_path(lyrebird_path), "lyrebird from " + tag, true);
  }

  // A ready copy made from a source tagged "first"; the source moves on to
  // "second", `change` alters the copy, and the next launch must renew the
  // copy (from "second") exactly when `renewed` says, and reuse it after.
  void expect_renewal_after(const std::function<void(const fs::path& copy)>& change, bool renewed) {
    fs::remove_all(home);
    fs::remove_all(data);
    make_runtime(home, "first", "tor/" + TOR_NAME, "tor/pluggable_transports/" + LYREBIRD_NAME);
    write_file(home / "runtime" / "tor" / "tor" / "geoip", "geoip");
    ASSERT_TRUE(tor::locate_tor_runtime().has_value());
    make_runtime(home, "second", "tor/" + TOR_NAME, "tor/pluggable_transports/" + LYREBIRD_NAME);
    change(copy);
    ::testing::internal::CaptureStdout();
    auto located = tor::locate_tor_runtime();
    const std::string output = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(located.has_value()) << located.error().message;
    EXPECT_EQ(located->tor_exe, copy / "tor" / TOR_NAME);
    EXPECT_EQ(read_file(located->tor_exe), renewed ? "tor from second" : "tor from first");
    EXPECT_EQ(read_file(located->lyrebird_exe), renewed ? "lyrebird from second" : "lyrebird from first");
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(located->lyrebird_exe)));
    EXPECT_EQ(output.ends_with("copying it again.\n"), renewed) << output;
    // A renewed copy is ready again: the next launch reuses it.
    ::testing::internal::CaptureStdout();
    auto again = tor::locate_tor_runtime();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->tor_exe, located->tor_exe);
  }

  static std::string upper_case(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return text;
  }

  // The message when neither a runtime nor the setup script is found.
  static std::string nothing_found() {
    return "embedded Tor runtime is missing and " + std::string(tor::SETUP_SCRIPT_NAME) + " was not found";
  }
};

}  // namespace tor_test
