// The real tor's verdict on our configuration, and the real tor, assembled into a runtime from Debian's tor
// and snowflake-client (the transport under the name lyrebird): located, copied, launched with our
// configuration on the product addresses, watched through its real control
// port with its real cookie. The machine is offline, so the bootstrap stays
// low and the wait ends at a short limit. No Tor may outlive its owner.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>
#include <thread>

#include "platform/process.h"
#include "platform/tcp.h"
#include "tor/bootstrap.h"
#include "tor/control_auth.h"
#include "tor/launch.h"
#include "tor/torrc.h"
#include "tor_test_support.h"

namespace tor {
namespace {

using namespace tor_test;
using namespace std::chrono_literals;

// Ids of the running processes whose executable lies below `folder`.
std::vector<int> processes_running_from(const fs::path& folder) {
  std::vector<int> found;
  std::error_code missing;
  fs::path canonical = fs::canonical(folder, missing);
  if (missing) return found;
  std::string prefix = canonical.string() + "/";
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    fs::path exe = fs::read_symlink(entry.path() / "exe", error);
    if (error) continue;
    // A zombie has no executable; one being reaped may still show "(deleted)".
    if (exe.string().rfind(prefix, 0) == 0) found.push_back(std::stoi(name));
  }
  return found;
}

TEST(Torrc, RealTorAcceptsIt) {
  TempFolder temp;
  fs::create_directories(temp.path / "pluggable_transports");
  fs::copy_file("/usr/bin/snowflake-client", temp.path / "pluggable_transports" / "lyrebird");
  ASSERT_TRUE(write_torrc(temp.path / "torrc").has_value());
  fs::create_directories(temp.path / "talvo_data");
  auto tor = platform::start_process({.program = "/usr/sbin/tor",
                                      .arguments = {"--verify-config", "-f", "torrc"},
                                      .working_directory = temp.path});
  ASSERT_TRUE(tor.has_value()) << tor.error().message;
  auto status = tor->wait();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(platform::exit_status_text(*status), "exit code: 0");

  // The check has teeth: a fingerprint one digit short is refused.
  std::string broken = torrc_text();
  broken.replace(broken.find("2B280B23E1107BB62ABFC40DDCC8824814F80A72 "), 41,
                 "2B280B23E1107BB62ABFC40DDCC8824814F80A7 ");
  write_file(temp.path / "torrc", broken);
  tor = platform::start_process({.program = "/usr/sbin/tor",
                                 .arguments = {"--verify-config", "-f", "torrc"},
                                 .working_directory = temp.path});
  ASSERT_TRUE(tor.has_value());
  status = tor->wait();
  ASSERT_TRUE(status.has_value());
  EXPECT_FALSE(status->success());
}

// Waits up to `limit` for the process list below `folder` to satisfy `done`.
template <class Done>
std::vector<int> wait_for_processes(const fs::path& folder, std::chrono::milliseconds limit, Done done) {
  auto until = std::chrono::steady_clock::now() + limit;
  std::vector<int> found = processes_running_from(folder);
  while (!done(found) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(50ms);
    found = processes_running_from(folder);
  }
  return found;
}

class RealTor : public ::testing::Test {
 protected:
  TempFolder temp{"realtor"};
  ScopedEnvironment home{"TALVO_WALLET_HOME", (temp.path / "home").string()};
  ScopedEnvironment data{"XDG_DATA_HOME", (temp.path / "data").string()};

  void SetUp() override {
    fs::path source = temp.path / "home" / "runtime" / "tor";
    fs::create_directories(source / "pluggable_transports");
    fs::copy_file("/usr/sbin/tor", source / "tor");
    fs::copy_file("/usr/bin/snowflake-client", source / "pluggable_transports" / "lyrebird");
  }
};

TEST_F(RealTor, OfflineBootstrapIsWatchedAndEndsAtTheLimit) {
  TorStartOptions options;  // the product addresses and pauses
  options.timing.bootstrap_limit = 5s;
  ::testing::internal::CaptureStdout();
  auto runtime = start_tor_runtime(options);
  std::string output = ::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(runtime.has_value());

  std::smatch match;
  const std::string message = runtime.error().message;
  ASSERT_TRUE(std::regex_match(
      message, match,
      std::regex(
          R"(Snowflake did not complete bootstrap within 5 seconds \(last ControlPort progress: Some\(([0-9]+)\)\))")))
      << message;
  int last = std::stoi(match[1]);
  EXPECT_LT(last, 100);

  // One progress line per new value, the last of them the value reported.
  std::vector<int> readings;
  std::regex line(R"(TALVO Tor bootstrap detected: ([0-9]+)%)");
  for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator();
       ++it) {
    readings.push_back(std::stoi((*it)[1]));
  }
  ASSERT_FALSE(readings.empty()) << output;
  EXPECT_EQ(readings.back(), last);
  for (std::size_t i = 1; i < readings.size(); ++i) EXPECT_NE(readings[i], readings[i - 1]);
  EXPECT_THAT(output, ::testing::HasSubstr("Tor binary: " +
                                           (temp.path / "data" / "TALVO_WALLET" / "tor8" / "tor").string()));

  // The cookie was real and tor wrote its files beside itself.
  fs::path folder = temp.path / "data" / "TALVO_WALLET" / "tor8";
  EXPECT_EQ(fs::file_size(folder / "talvo_data" / "control_auth_cookie"), 32u);
  EXPECT_TRUE(fs::exists(folder / "talvo_tor_bootstrap.log"));

  auto left = wait_for_processes(folder, 3s, [](const auto& found) { return found.empty(); });
  EXPECT_TRUE(left.empty()) << left.size() << " processes left running from the working copy";
  for (int pid : left) kill(pid, SIGKILL);
  // And the addresses are free again.
  EXPECT_FALSE(platform::tcp_connect(TOR_SOCKS_ADDR, 250ms).has_value());
}

// The real tor passes the cookie challenge and names itself as the wallet
// checks it once the bootstrap is complete: the process started, listening for
// SOCKS on the configured address. A cookie left from before is not used.
TEST_F(RealTor, PassesTheCookieChallengeAndNamesItself) {
  fs::path folder = temp.path / "home" / "runtime" / "tor";
  RuntimePaths paths{folder / "tor", folder / "pluggable_transports" / "lyrebird"};
  write_file(folder / "talvo_data" / "control_auth_cookie", std::string(32, 'x'));
  ::testing::internal::CaptureStdout();
  auto launched = launch_tor(paths);
  ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(launched.has_value()) << launched.error().message;

  std::optional<ControlReading> reading;
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (!(reading && reading->process_id && reading->socks_listeners) &&
         std::chrono::steady_clock::now() < until) {
    auto ended = launched->process.try_wait();
    ASSERT_TRUE(ended.has_value() && !ended->has_value()) << "tor ended";
    auto answer = query_control_reading(launched->data_directory);
    ASSERT_TRUE(answer.has_value()) << answer.error().message;
    reading = *answer;
    if (!reading) std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(reading.has_value()) << "no reading from tor";
  ASSERT_TRUE(reading->process_id && reading->socks_listeners);
  EXPECT_EQ(parse_process_id(*reading->process_id), launched->process.id());
  const auto listeners = parse_listener_list(*reading->socks_listeners);
  ASSERT_TRUE(listeners.has_value()) << *reading->socks_listeners;
  EXPECT_THAT(*listeners, ::testing::Contains(std::string(TOR_SOCKS_ADDR)));
  EXPECT_NE(read_file(folder / "talvo_data" / "control_auth_cookie"), std::string(32, 'x'));

  ASSERT_TRUE(launched->process.terminate().has_value());
  ASSERT_TRUE(launched->process.wait().has_value());
}

TEST_F(RealTor, NoTorOutlivesAProgramKilledDuringBootstrap) {
  auto probe = platform::start_process(
      {.program = TALVO_TOR_START_PROBE, .arguments = {"60"}, .working_directory = temp.path});
  ASSERT_TRUE(probe.has_value()) << probe.error().message;
  fs::path folder = temp.path / "data" / "TALVO_WALLET" / "tor8";
  // Wait until tor runs and has started its transport.
  auto running = wait_for_processes(folder, 20s, [](const auto& found) { return found.size() >= 2; });
  ASSERT_GE(running.size(), 2u) << "tor and its transport did not both start";

  ASSERT_TRUE(probe->terminate().has_value());  // SIGKILL: no destructor runs in the probe
  auto status = probe->wait();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(platform::exit_status_text(*status), "signal: 9");

  auto left = wait_for_processes(folder, 3s, [](const auto& found) { return found.empty(); });
  EXPECT_TRUE(left.empty()) << left.size() << " processes outlived the killed program";
  for (int pid : left) kill(pid, SIGKILL);  // so that a failure leaves nothing behind
}

// The fake Tor with a real SOCKS5 proxy behind its SOCKS port, as the
// end-to-end tests of other parts use it.
TEST(FakeTorWithMicrosocks, GivesARealSocksRouteAndDiesWhole) {
  TempFolder temp{"microsocks"};
  RuntimePaths paths{temp.path / "tor", temp.path / "pluggable_transports" / "lyrebird"};
  fs::copy_file(fake_tor_program(), paths.tor_exe);
  write_file(paths.lyrebird_exe, "", true);
  ScopedEnvironment socks{"TALVO_FAKE_TOR_SOCKS", "microsocks"};
  ScopedEnvironment progress{"TALVO_FAKE_TOR_PROGRESS", "30,100"};
  TorStartOptions options;
  int socks_port = free_port();
  options.endpoints.socks_addr = "127.0.0.1:" + std::to_string(socks_port);
  options.endpoints.control_addr = "127.0.0.1:" + std::to_string(free_port());
  options.timing.cycle_pause = 100ms;
  options.timing.bootstrap_limit = 5s;
  ::testing::internal::CaptureStdout();
  auto launched = launch_tor(paths, options.endpoints);
  ASSERT_TRUE(launched.has_value());
  auto runtime = wait_for_bootstrap(std::move(launched->process), launched->data_directory, options);
  ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(runtime.has_value()) << runtime.error().message;

  // A SOCKS5 greeting without authentication gets microsocks' answer 05 00.
  auto stream = platform::tcp_connect(runtime->socks_addr(), 1s);
  ASSERT_TRUE(stream.has_value());
  const std::byte greeting[] = {std::byte{5}, std::byte{1}, std::byte{0}};
  ASSERT_TRUE(stream->write_all(greeting, 1s).has_value());
  std::byte answer[2] = {};
  auto got = stream->read_some(answer, 1s);
  ASSERT_TRUE(got.has_value());
  ASSERT_EQ(*got, 2u);
  EXPECT_EQ(answer[0], std::byte{5});
  EXPECT_EQ(answer[1], std::byte{0});
  stream->close();

  { TorRuntime ending = std::move(*runtime); }
  // microsocks goes with the fake: its port closes.
  bool closed = false;
  for (int i = 0; i < 40 && !closed; ++i) {
    closed = !platform::tcp_connect(runtime->socks_addr(), 100ms).has_value();
    if (!closed) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace tor
