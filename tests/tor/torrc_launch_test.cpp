// The configuration text, the real tor's verdict on it, and the launch checks
// on the transport's location.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/process.h"
#include "tor/bridge_config.h"
#include "tor/launch.h"
#include "tor/torrc.h"
#include "tor_test_support.h"

namespace tor {
namespace {

using namespace tor_test;
using ::testing::HasSubstr;

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, separator);) parts.push_back(part);
  return parts;
}

TEST(Torrc, IsTheTenLinesExactly) {
  const std::string expected =
      "UseBridges 1\n"
      "SocksPort 127.0.0.1:9250\n"
      "ControlPort 127.0.0.1:9251\n"
      "CookieAuthentication 1\n"
      "DataDirectory talvo_data\n"
      "ClientTransportPlugin snowflake exec pluggable_transports/lyrebird\n"
      "Bridge snowflake 192.0.2.3:80 2B280B23E1107BB62ABFC40DDCC8824814F80A72 "
      "fingerprint=2B280B23E1107BB62ABFC40DDCC8824814F80A72 url=https://1098762253.rsc.cdn77.org/ "
      "front=app.datapacket.com,www.datapacket.com "
      "ice=stun:stun.epygi.com:3478,stun:stun.uls.co.za:3478,stun:stun.voipgate.com:3478,"
      "stun:stun.mixvoip.com:3478,stun:stun.telnyx.com:3478,stun:stun.hot-chilli.net:3478,"
      "stun:stun.fitauto.ru:3478,stun:stun.m-online.net:3478 utls-imitate=hellorandomizedalpn\n"
      "SafeLogging 1\n"
      "Log notice stdout\n"
      "Log notice file talvo_tor_bootstrap.log\n";
  EXPECT_EQ(torrc_text(), expected);
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 10);
}

TEST(Torrc, BridgeLineHasTheNineFields) {
  auto fields = split(snowflake_bridge_line(), ' ');
  ASSERT_EQ(fields.size(), 9u);
  EXPECT_EQ(fields[0], "Bridge");
  EXPECT_EQ(fields[1], "snowflake");
  EXPECT_THAT(fields[2], ::testing::MatchesRegex("[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+:[0-9]+"));
  EXPECT_THAT(fields[3], ::testing::MatchesRegex("[0-9A-F]{40}"));
  EXPECT_EQ(fields[4], "fingerprint=" + fields[3]);
  EXPECT_THAT(fields[5], ::testing::StartsWith("url=https://"));
  EXPECT_EQ(split(fields[6].substr(std::string("front=").size()), ',').size(), 2u);
  auto stun = split(fields[7].substr(std::string("ice=").size()), ',');
  ASSERT_EQ(stun.size(), 8u);
  for (const auto& entry : stun) EXPECT_THAT(entry, ::testing::MatchesRegex("stun:[a-z0-9.-]+:[0-9]+"));
  EXPECT_EQ(fields[8], "utls-imitate=hellorandomizedalpn");
}

TEST(Torrc, WrittenTwiceByteIdenticalWithoutCarriageReturns) {
  TempFolder temp;
  write_file(temp.path / "torrc", "old content that is longer than the new one will be, surely not......\r\n");
  ASSERT_TRUE(write_torrc(temp.path / "torrc").has_value());
  std::string first = read_file(temp.path / "torrc");
  ASSERT_TRUE(write_torrc(temp.path / "torrc").has_value());
  EXPECT_EQ(read_file(temp.path / "torrc"), first);
  EXPECT_EQ(first, torrc_text());
  EXPECT_EQ(first.find('\r'), std::string::npos);
  EXPECT_EQ(first.back(), '\n');
  auto failed = write_torrc(temp.path / "missing" / "torrc");
  ASSERT_FALSE(failed.has_value());
  EXPECT_THAT(failed.error().message, HasSubstr("No such file or directory"));
}

TEST(Torrc, RealTorAcceptsIt) {
  TempFolder temp;
  fs::create_directories(temp.path / "pluggable_transports");
  fs::copy_file("/usr/bin/snowflake-client", temp.path / "pluggable_transports" / "lyrebird");
  ASSERT_TRUE(write_torrc(temp.path / "torrc").has_value());
  fs::create_directories(temp.path / "talvo_data");
  auto tor = platform::start_process(
      {.program = "/usr/sbin/tor", .arguments = {"--verify-config", "-f", "torrc"}, .working_directory = temp.path});
  ASSERT_TRUE(tor.has_value()) << tor.error().message;
  auto status = tor->wait();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(platform::exit_status_text(*status), "exit code: 0");

  // The check has teeth: a fingerprint one digit short is refused.
  std::string broken = torrc_text();
  broken.replace(broken.find("2B280B23E1107BB62ABFC40DDCC8824814F80A72 "), 41,
                 "2B280B23E1107BB62ABFC40DDCC8824814F80A7 ");
  write_file(temp.path / "torrc", broken);
  tor = platform::start_process(
      {.program = "/usr/sbin/tor", .arguments = {"--verify-config", "-f", "torrc"}, .working_directory = temp.path});
  ASSERT_TRUE(tor.has_value());
  status = tor->wait();
  ASSERT_TRUE(status.has_value());
  EXPECT_FALSE(status->success());
}

class Launch : public ::testing::Test {
 protected:
  TempFolder temp{"launch"};
  fs::path copy = temp.path / "tor8";
  // The fake Tor exits at once: only the launch itself is under test here.
  ScopedEnvironment exit_at_once{"TALVO_FAKE_TOR_EXIT", "0"};

  void put_tor(const fs::path& path) {
    fs::create_directories(path.parent_path());
    fs::copy_file(fake_tor_program(), path);
  }
};

TEST_F(Launch, NestedLayoutUsesTheInnerFolder) {
  put_tor(copy / "tor" / "tor");
  write_file(copy / "tor" / "pluggable_transports" / "lyrebird", "", true);
  ::testing::internal::CaptureStdout();
  auto launched = launch_tor({copy / "tor" / "tor", copy / "tor" / "pluggable_transports" / "lyrebird"});
  std::string output = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(launched.has_value()) << launched.error().message;
  EXPECT_EQ(launched->data_directory, copy / "tor" / "talvo_data");
  EXPECT_TRUE(fs::is_directory(copy / "tor" / "talvo_data"));
  EXPECT_EQ(read_file(copy / "tor" / "torrc"), torrc_text());
  auto status = launched->process.wait();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->success()) << platform::exit_status_text(*status);  // it found "-f torrc"
  const std::string folder = copy.string() + "/tor";
  EXPECT_EQ(output,
            "Embedded TOR transport: clean standalone SNOWFLAKE\n"
            "Tor runtime: " + folder + "\n"
            "Trying clean standalone Tor + Snowflake...\n"
            "Tor binary: " + folder + "/tor\n"
            "Lyrebird:   " + folder + "/pluggable_transports/lyrebird\n"
            "torrc:      " + folder + "/torrc\n"
            "SOCKS:      127.0.0.1:9250\n"
            "Control:    127.0.0.1:9251\n"
            "Fail-closed: DIRECT fallback is disabled.\n");
}

TEST_F(Launch, TwoLaunchesWriteIdenticalFiles) {
  put_tor(copy / "tor");
  write_file(copy / "pluggable_transports" / "lyrebird", "", true);
  RuntimePaths paths{copy / "tor", copy / "pluggable_transports" / "lyrebird"};
  ::testing::internal::CaptureStdout();
  auto first = launch_tor(paths);
  ASSERT_TRUE(first.has_value());
  std::string first_text = read_file(copy / "torrc");
  auto second = launch_tor(paths);
  ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(read_file(copy / "torrc"), first_text);
  EXPECT_EQ(first_text.find('\r'), std::string::npos);
}

TEST_F(Launch, RefusesTransportsElsewhere) {
  struct Case {
    const char* name;
    std::vector<std::string> lyrebirds;  // files created below the copy
    std::string found;                   // what the search handed over
    std::string error;
  };
  const Case cases[] = {
      {"transport outside pluggable_transports",
       {"bin/pluggable_transports/lyrebird"},
       "bin/pluggable_transports/lyrebird",
       "lyrebird is not at the expected runtime path: " + (copy / "pluggable_transports" / "lyrebird").string()},
      {"a second lyrebird met first",
       {"pluggable_transports/lyrebird", "lyrebird"},
       "lyrebird",
       "unexpected lyrebird location in embedded Tor runtime"},
      {"the found one vanished",
       {"pluggable_transports/lyrebird"},
       "gone/lyrebird",
       "unexpected lyrebird location in embedded Tor runtime"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(copy);
    put_tor(copy / "tor");
    for (const auto& file : c.lyrebirds) write_file(copy / file, "", true);
    ::testing::internal::CaptureStdout();
    auto launched = launch_tor({copy / "tor", copy / c.found});
    std::string output = ::testing::internal::GetCapturedStdout();
    ASSERT_FALSE(launched.has_value());
    EXPECT_EQ(launched.error().message, c.error);
    EXPECT_FALSE(fs::exists(copy / "torrc"));  // refused before anything is written
    EXPECT_THAT(output, ::testing::Not(HasSubstr("Trying clean standalone")));
  }
}

TEST_F(Launch, LinkedTransportResolvingToTheSameFileIsAccepted) {
  put_tor(copy / "tor");
  write_file(copy / "pluggable_transports" / "lyrebird", "", true);
  fs::create_directory_symlink(copy / "pluggable_transports", copy / "alias");
  ::testing::internal::CaptureStdout();
  auto launched = launch_tor({copy / "tor", copy / "alias" / "lyrebird"});
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(launched.has_value());
}

TEST_F(Launch, MissingProgramFailsWithTheSystemMessage) {
  write_file(copy / "pluggable_transports" / "lyrebird", "", true);
  ::testing::internal::CaptureStdout();
  auto launched = launch_tor({copy / "tor", copy / "pluggable_transports" / "lyrebird"});
  ::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(launched.has_value());
  EXPECT_THAT(launched.error().message, HasSubstr("No such file or directory"));
}

TEST_F(Launch, NoParentFolder) {
  ::testing::internal::CaptureStdout();
  auto launched = launch_tor({"tor", "lyrebird"});
  std::string output = ::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(launched.has_value());
  EXPECT_EQ(launched.error().message, "tor has no parent directory");
  EXPECT_THAT(output, HasSubstr("Tor runtime: .\n"));
}

}  // namespace
}  // namespace tor
