// Environment, path text, canonical paths, folder removal and TCP limits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/canonical_path.h"
#include "platform/environment.h"
#include "platform/executable_path.h"
#include "platform/path_text.h"
#include "platform/remove_tree.h"
#include "platform/tcp.h"
#include "platform/utf8.h"
#include "scoped_environment.h"
#include "system_texts.h"
#include "temp_folder.h"
#include "test_socket.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using talvo::test::ScopedEnvironment;
using talvo::test::TempFolder;

// Text and path readings differ on a value that is not Unicode: the text reading gives nothing,
// the path reading gives the value unchanged. A variable set to an empty string is still reported
// as present, unlike an unset one.
TEST(Environment, ReadsTextAndBytes) {
  ScopedEnvironment plain{"TALVO_TEST_PLAIN", "/home/user"};
  // The escapes are the UTF-8 bytes of ü. A hex escape takes every hex digit that follows, so the
  // literal works only because "r" is not one.
  ScopedEnvironment accented{"TALVO_TEST_ACCENTED", talvo::test::utf8_path("/home/Z\xc3\xbcrich")};
  ScopedEnvironment bytes{"TALVO_TEST_BYTES", talvo::test::path_that_is_not_unicode()};
  ScopedEnvironment unset{"TALVO_TEST_UNSET", std::nullopt};
  ScopedEnvironment empty{"TALVO_TEST_EMPTY", ""};
  EXPECT_EQ(environment_text("TALVO_TEST_PLAIN"), "/home/user");
  EXPECT_EQ(environment_text("TALVO_TEST_ACCENTED"), "/home/Z\xc3\xbcrich");
  EXPECT_EQ(environment_text("TALVO_TEST_BYTES"), std::nullopt);
  EXPECT_EQ(environment_path("TALVO_TEST_BYTES"), talvo::test::path_that_is_not_unicode());
  EXPECT_EQ(environment_path("TALVO_TEST_UNSET"), std::nullopt);
  EXPECT_EQ(environment_text("TALVO_TEST_EMPTY"), "");
}

TEST(Utf8, ValidatesAndRepairs) {
  EXPECT_TRUE(is_valid_utf8("plain"));
  EXPECT_TRUE(is_valid_utf8("\xd0\xbf\xd1\x80\xd0\xb8"));  // Cyrillic
  EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));                 // overlong
  EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));             // surrogate
  EXPECT_FALSE(is_valid_utf8("\xe2\x82"));                 // cut off
  // The single bad byte becomes U+FFFD, whose UTF-8 form is ef bf bd, and the valid characters
  // around it stay.
  EXPECT_EQ(repair_utf8("a\xffz"), "a\xef\xbf\xbdz");
  const fs::path not_unicode = talvo::test::path_that_is_not_unicode();
  const std::string separator(1, static_cast<char>(fs::path::preferred_separator));
  // Display text must always be printable, so the unreadable last component turns into one U+FFFD
  // after an unchanged parent. The strict conversion below refuses the same path.
  EXPECT_EQ(display_text(not_unicode), *unicode_text(not_unicode.parent_path()) + separator + "\xef\xbf\xbd");
  EXPECT_EQ(unicode_text(not_unicode), std::nullopt);
}

TEST(ExecutablePath, NamesThisTestProgram) {
  auto path = executable_path();
  ASSERT_TRUE(path.has_value());
  // The suffix macro is a string literal joined to the name at compile time, so the comparison
  // also fits systems where programs carry an extension.
  EXPECT_EQ(path->filename(), "talvo_platform_tests" TALVO_EXECUTABLE_SUFFIX);
}

// The dotted path and the plain one must come out identical. Comparing two results of the same
// function avoids assuming how the system spells a canonical path, and the name checks then make
// sure that the right folder was found.
TEST(CanonicalPath, ResolvesDots) {
  TempFolder temp;
  fs::create_directories(temp.path / "real" / "inner");
  auto resolved = canonical_path(temp.path / "real" / "." / "inner" / ".." / "inner");
  auto plain = canonical_path(temp.path / "real" / "inner");
  ASSERT_TRUE(resolved.has_value() && plain.has_value());
  EXPECT_EQ(*resolved, *plain);  // in the system's form (\\?\ on Windows)
  EXPECT_EQ(resolved->filename(), "inner");
  EXPECT_EQ(resolved->parent_path().filename(), "real");
  EXPECT_FALSE(canonical_path(temp.path / "missing").has_value());
}

// Unlike std::filesystem::remove_all, which would delete a plain file, remove_tree must fail on it
// and leave it in place.
TEST(RemoveTree, RefusesAPlainFile) {
  TempFolder temp;
  std::ofstream(temp.path / "file") << "x";
  auto removed = remove_tree(temp.path / "file");
  ASSERT_FALSE(removed.has_value());
  EXPECT_NE(removed.error().message.find(talvo::test::not_a_folder_text()), std::string::npos)
      << removed.error().message;
  EXPECT_TRUE(fs::exists(temp.path / "file"));
}

// Covers the limits of each part: an octet ends at 255 and a port at 65535, while port 0 is
// accepted. Host names, missing parts and trailing characters are refused, so nothing is ever
// looked up.
TEST(Ipv4Endpoint, ParsesOnlyAddressAndPort) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {{"127.0.0.1:9250", true}, {"0.0.0.0:0", true},    {"127.0.0.1", false},
                        {"127.0.0.1:", false},    {"256.0.0.1:1", false}, {"127.0.0.1:65536", false},
                        {"localhost:80", false},  {"1.2.3.4:80x", false}, {"1.2.3:80", false}};
  for (const auto& c : cases) EXPECT_EQ(parse_ipv4_endpoint(c.text).has_value(), c.valid) << c.text;
  auto parsed = parse_ipv4_endpoint("127.0.0.1:9250");
  EXPECT_EQ(parsed->port, 9250);
  // Octets are stored in the order written, with 127 at index 0 and 1 at index 3.
  EXPECT_EQ(parsed->address[0], 127);
  EXPECT_EQ(parsed->address[3], 1);
}

TEST(Tcp, ConnectsReadsAndSeesTheClose) {
  // Port 0 lets the system choose a free port, which is then read back to build the endpoint.
  auto listener = talvo::test::TestSocket::listen(0);
  ASSERT_TRUE(listener.has_value());
  std::string endpoint = "127.0.0.1:" + std::to_string(listener->port());

  auto stream = tcp_connect(endpoint, std::chrono::milliseconds(500));
  ASSERT_TRUE(stream.has_value()) << stream.error().message;
  auto peer = listener->accept(std::chrono::seconds(5));
  ASSERT_TRUE(peer.has_value());
  std::byte buffer[16];
  // Nothing has been sent yet, so the read has to time out. That is an error and not a count of 0,
  // because 0 means that the peer has closed.
  auto timed_out = stream->read_some(buffer, std::chrono::milliseconds(50));
  ASSERT_FALSE(timed_out.has_value());
  EXPECT_EQ(timed_out.error().message, talvo::test::timed_out_text());
  ASSERT_TRUE(peer->send_all("hi"));
  // Closing straight after sending must not lose the data: the next read gives the 2 bytes, and
  // only the one after it gives 0.
  peer->close();
  auto got = stream->read_some(buffer, std::chrono::milliseconds(500));
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, 2u);
  auto closed = stream->read_some(buffer, std::chrono::milliseconds(500));
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ(*closed, 0u);
  // With the listener gone, the same endpoint now refuses connections.
  listener->close();

  auto refused = tcp_connect(endpoint, std::chrono::milliseconds(500));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, talvo::test::connection_refused_text());
}

}  // namespace
}  // namespace platform
