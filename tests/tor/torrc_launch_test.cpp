// The configuration text and the launch checks on the transport's location.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "platform/path_text.h"
#include "platform/process.h"
#include "tor/bridge_config.h"
#include "tor/launch.h"
#include "tor/torrc.h"
#include "system_texts.h"
#include "tor_test_support.h"

namespace tor {
namespace {

using namespace tor_test;
using ::testing::HasSubstr;

// Cuts the text at each separator. Empty parts between two separators are kept, but a separator at
// the very end adds none: "a,,b" gives three parts, "a,b," gives two, and an empty text gives no
// parts at all.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, separator);) parts.push_back(part);
  return parts;
}

// The whole text is spelled out here instead of being built from the program's constants, so a
// change to any option, port or bridge field must be made in this test too. Only the transport's
// path is taken from its constant.
TEST(Torrc, IsTheTenLinesExactly) {
  const std::string expected =
      "UseBridges 1\n"
      "SocksPort 127.0.0.1:9250\n"
      "ControlPort 127.0.0.1:9251\n"
      "CookieAuthentication 1\n"
      "DataDirectory talvo_data\n"
      "ClientTransportPlugin snowflake exec " +
      std::string(TRANSPORT_PATH_IN_TORRC) +
      "\n"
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
  // Counts the lines of the expected text itself. The literals are joined by the compiler, so a
  // lost "\n" would silently merge two options into one line.
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 10);
}

// Splitting at single spaces also checks the spacing: a doubled space would add an empty field and
// make the count ten.
TEST(Torrc, BridgeLineHasTheNineFields) {
  auto fields = split(snowflake_bridge_line(), ' ');
  ASSERT_EQ(fields.size(), 9u);
  EXPECT_EQ(fields[0], "Bridge");
  EXPECT_EQ(fields[1], "snowflake");
  // std::regex: GoogleTest's own matcher on Windows knows no bracket expressions.
  auto matches = [](const std::string& text, const char* pattern) {
    // regex_match must cover the whole text, so the patterns need no anchors, and trailing
    // characters after a port or a fingerprint fail the match.
    return std::regex_match(text, std::regex(pattern));
  };
  EXPECT_TRUE(matches(fields[2], "[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+:[0-9]+")) << fields[2];
  EXPECT_TRUE(matches(fields[3], "[0-9A-F]{40}")) << fields[3];
  // The bridge's fingerprint stands twice in the line, bare and as a named argument, and the two
  // must stay equal.
  EXPECT_EQ(fields[4], "fingerprint=" + fields[3]);
  EXPECT_THAT(fields[5], ::testing::StartsWith("url=https://"));
  // The prefix is cut off by its length alone, without being compared. Its spelling is covered by
  // the exact text in the test above.
  EXPECT_EQ(split(fields[6].substr(std::string("front=").size()), ',').size(), 2u);
  auto stun = split(fields[7].substr(std::string("ice=").size()), ',');
  ASSERT_EQ(stun.size(), 8u);
  for (const auto& entry : stun) EXPECT_TRUE(matches(entry, "stun:[a-z0-9.-]+:[0-9]+")) << entry;
  EXPECT_EQ(fields[8], "utls-imitate=hellorandomizedalpn");
}

TEST(Torrc, WrittenTwiceByteIdenticalWithoutCarriageReturns) {
  TempFolder temp;
  // The file starts with other content ending in "\r\n". A writer that appended instead of
  // replacing would leave that text in place and fail the comparisons below.
  write_file(temp.path / "torrc",
             "old content that is longer than the new one will be, surely not......\r\n");
  ASSERT_TRUE(write_torrc(temp.path / "torrc").has_value());
  std::string first = read_file(temp.path / "torrc");
  ASSERT_TRUE(write_torrc(temp.path / "torrc").has_value());
  EXPECT_EQ(read_file(temp.path / "torrc"), first);
  EXPECT_EQ(first, torrc_text());
  // read_file opens the file in binary mode, so a line end translated while writing would show up
  // here as a carriage return.
  EXPECT_EQ(first.find('\r'), std::string::npos);
  EXPECT_EQ(first.back(), '\n');
  // write_torrc does not create the parent folder; it hands back an error holding the system's own
  // text.
  auto failed = write_torrc(temp.path / "missing" / "torrc");
  ASSERT_FALSE(failed.has_value());
  EXPECT_THAT(failed.error().message, HasSubstr(talvo::test::missing_folder_text()));
}

// Gives each test a path for a working copy that does not exist yet; the test fills it in the
// layout it needs. The copy's path is built from temp, so temp must stay declared before it.
class Launch : public ::testing::Test {
 protected:
  TempFolder temp{"launch"};
  fs::path copy = temp.path / "tor8";
  // The fake Tor exits at once: only the launch itself is under test here.
  ScopedEnvironment exit_at_once{"TALVO_FAKE_TOR_EXIT", "0"};

  // A real program is needed here because launch_tor starts it. copy_file throws when the target
  // already exists, so a test that reuses the folder must empty it first.
  void put_tor(const fs::path& path) {
    fs::create_directories(path.parent_path());
    fs::copy_file(fake_tor_program(), path);
  }
};

TEST_F(Launch, NestedLayoutUsesTheInnerFolder) {
  const fs::path folder = copy / "tor";
  put_tor(folder / TOR_NAME);
  // An empty file is enough for the transport: the launch succeeds on its location alone, and the
  // fake Tor exits without needing it.
  write_file(folder / "pluggable_transports" / LYREBIRD_NAME, "", true);
  ::testing::internal::CaptureStdout();
  auto launched = launch_tor({folder / TOR_NAME, folder / "pluggable_transports" / LYREBIRD_NAME});
  std::string output = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(launched.has_value()) << launched.error().message;
  // The data folder and the torrc belong beside the tor program, here in the inner folder, not at
  // the top of the copy.
  EXPECT_EQ(launched->data_directory, copy / "tor" / "talvo_data");
  EXPECT_TRUE(fs::is_directory(copy / "tor" / "talvo_data"));
  EXPECT_EQ(read_file(copy / "tor" / "torrc"), torrc_text());
  auto status = launched->process.wait();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->success()) << platform::exit_status_text(*status);  // it found "-f torrc"
  auto text = [](const fs::path& path) { return platform::display_text(path); };
  EXPECT_EQ(output,
            "Embedded TOR transport: clean standalone SNOWFLAKE\n"
            "Tor runtime: " +
                text(folder) +
                "\n"
                "Trying clean standalone Tor + Snowflake...\n"
                "Tor binary: " +
                text(folder / TOR_NAME) +
                "\n"
                "Lyrebird:   " +
                text(folder / "pluggable_transports" / LYREBIRD_NAME) +
                "\n"
                "torrc:      " +
                text(folder / "torrc") +
                "\n"
                "SOCKS:      127.0.0.1:9250\n"
                "Control:    127.0.0.1:9251\n"
                "Fail-closed: DIRECT fallback is disabled.\n");
}

// The second launch meets the torrc and the data folder left by the first one and must still
// succeed.
TEST_F(Launch, TwoLaunchesWriteIdenticalFiles) {
  put_tor(copy / TOR_NAME);
  write_file(copy / "pluggable_transports" / LYREBIRD_NAME, "", true);
  RuntimePaths paths{copy / TOR_NAME, copy / "pluggable_transports" / LYREBIRD_NAME};
  ::testing::internal::CaptureStdout();
  auto first = launch_tor(paths);
  ASSERT_TRUE(first.has_value());
  // Read before the second launch; read later, the file would only be compared with itself.
  std::string first_text = read_file(copy / "torrc");
  auto second = launch_tor(paths);
  ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(read_file(copy / "torrc"), first_text);
  EXPECT_EQ(first_text.find('\r'), std::string::npos);
}

// The message depends on what lies at the expected path. In the first case pluggable_transports
// holds no transport, so the error names the path where it should be. In the other two a file is
// there, but the search handed over a different path, so the location is called unexpected.
TEST_F(Launch, RefusesTransportsElsewhere) {
  struct Case {
    const char* name;
    std::vector<std::string> lyrebirds;  // files created below the copy
    std::string found;                   // what the search handed over
    std::string error;
  };
  const std::string& l = LYREBIRD_NAME;
  const Case cases[] = {
      {"transport outside pluggable_transports",
       {"bin/pluggable_transports/" + l},
       "bin/pluggable_transports/" + l,
       l + " is not at the expected runtime path: " +
           platform::display_text(copy / "pluggable_transports" / l)},
      {"a second lyrebird met first",
       {"pluggable_transports/" + l, l},
       l,
       "unexpected " + l + " location in embedded Tor runtime"},
      {"the found one vanished",
       {"pluggable_transports/" + l},
       "gone/" + l,
       "unexpected " + l + " location in embedded Tor runtime"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty copy. The transport left by the second case would otherwise
    // stay beside the third one's, and put_tor would throw on the existing program.
    fs::remove_all(copy);
    put_tor(copy / TOR_NAME);
    for (const auto& file : c.lyrebirds) write_file(copy / file, "", true);
    ::testing::internal::CaptureStdout();
    auto launched = launch_tor({copy / TOR_NAME, copy / c.found});
    std::string output = ::testing::internal::GetCapturedStdout();
    ASSERT_FALSE(launched.has_value());
    EXPECT_EQ(launched.error().message, c.error);
    EXPECT_FALSE(fs::exists(copy / "torrc"));  // refused before anything is written
    // The line announcing the start must not be printed for a refused launch.
    EXPECT_THAT(output, ::testing::Not(HasSubstr("Trying clean standalone")));
  }
}

// Writing the transport also creates the copy's folder, so the tor program is the only thing
// missing and the error cannot come from an absent folder.
TEST_F(Launch, MissingProgramFailsWithTheSystemMessage) {
  write_file(copy / "pluggable_transports" / LYREBIRD_NAME, "", true);
  ::testing::internal::CaptureStdout();
  auto launched = launch_tor({copy / TOR_NAME, copy / "pluggable_transports" / LYREBIRD_NAME});
  ::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(launched.has_value());
  EXPECT_THAT(launched.error().message, HasSubstr(talvo::test::missing_file_text()));
}

// Bare file names have an empty parent path, which leaves no folder to run in.
TEST_F(Launch, NoParentFolder) {
  ::testing::internal::CaptureStdout();
  auto launched = launch_tor({TOR_NAME, LYREBIRD_NAME});
  std::string output = ::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(launched.has_value());
  EXPECT_EQ(launched.error().message, TOR_NAME + " has no parent directory");
  // The runtime line is printed before the refusal and shows the empty folder as a dot.
  EXPECT_THAT(output, HasSubstr("Tor runtime: .\n"));
}

}  // namespace
}  // namespace tor
