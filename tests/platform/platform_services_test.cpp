// Environment, path text, canonical paths, folder removal and TCP limits.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/canonical_path.h"
#include "platform/environment.h"
#include "platform/executable_path.h"
#include "platform/path_text.h"
#include "platform/remove_tree.h"
#include "platform/tcp.h"
#include "platform/utf8.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

struct TempFolder {
  fs::path path;
  TempFolder() {
    path = fs::temp_directory_path() / ("talvo-platform-" + std::to_string(getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempFolder() { fs::remove_all(path); }
};

TEST(Environment, ReadsTextAndBytes) {
  setenv("TALVO_TEST_PLAIN", "/home/user", 1);
  setenv("TALVO_TEST_BYTES", "/home/\xff", 1);
  unsetenv("TALVO_TEST_UNSET");
  EXPECT_EQ(environment_text("TALVO_TEST_PLAIN"), "/home/user");
  EXPECT_EQ(environment_text("TALVO_TEST_BYTES"), std::nullopt);
  EXPECT_EQ(environment_path("TALVO_TEST_BYTES"), fs::path("/home/\xff"));
  EXPECT_EQ(environment_path("TALVO_TEST_UNSET"), std::nullopt);
}

TEST(Utf8, ValidatesAndRepairs) {
  EXPECT_TRUE(is_valid_utf8("plain"));
  EXPECT_TRUE(is_valid_utf8("\xd0\xbf\xd1\x80\xd0\xb8"));  // Cyrillic
  EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));                  // overlong
  EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));              // surrogate
  EXPECT_FALSE(is_valid_utf8("\xe2\x82"));                  // cut off
  EXPECT_EQ(repair_utf8("a\xffz"), "a\xef\xbf\xbdz");
  EXPECT_EQ(display_text(fs::path("/tmp/\xff")), "/tmp/\xef\xbf\xbd");
  EXPECT_EQ(unicode_text(fs::path("/tmp/\xff")), std::nullopt);
}

TEST(ExecutablePath, NamesThisTestProgram) {
  auto path = executable_path();
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->filename(), "talvo_platform_tests");
}

TEST(CanonicalPath, ResolvesLinksAndDots) {
  TempFolder temp;
  fs::create_directories(temp.path / "real" / "inner");
  fs::create_directory_symlink(temp.path / "real", temp.path / "link");
  auto resolved = canonical_path(temp.path / "link" / "inner" / ".." / "inner");
  ASSERT_TRUE(resolved.has_value());
  EXPECT_EQ(*resolved, fs::canonical(temp.path / "real" / "inner"));
  EXPECT_FALSE(canonical_path(temp.path / "missing").has_value());
}

TEST(RemoveTree, RemovesLinksWithoutFollowingThem) {
  TempFolder temp;
  fs::create_directories(temp.path / "keep");
  std::ofstream(temp.path / "keep" / "file") << "x";
  fs::create_directories(temp.path / "doomed" / "sub");
  fs::create_directory_symlink(temp.path / "keep", temp.path / "doomed" / "sub" / "link");
  ASSERT_TRUE(remove_tree(temp.path / "doomed").has_value());
  EXPECT_FALSE(fs::exists(temp.path / "doomed"));
  EXPECT_TRUE(fs::exists(temp.path / "keep" / "file"));
}

TEST(RemoveTree, RefusesAPlainFile) {
  TempFolder temp;
  std::ofstream(temp.path / "file") << "x";
  auto removed = remove_tree(temp.path / "file");
  ASSERT_FALSE(removed.has_value());
  EXPECT_NE(removed.error().message.find("Not a directory"), std::string::npos);
  EXPECT_TRUE(fs::exists(temp.path / "file"));
}

TEST(Ipv4Endpoint, ParsesOnlyAddressAndPort) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {{"127.0.0.1:9250", true}, {"0.0.0.0:0", true},   {"127.0.0.1", false},
                        {"127.0.0.1:", false},    {"256.0.0.1:1", false}, {"127.0.0.1:65536", false},
                        {"localhost:80", false},  {"1.2.3.4:80x", false}, {"1.2.3:80", false}};
  for (const auto& c : cases) EXPECT_EQ(parse_ipv4_endpoint(c.text).has_value(), c.valid) << c.text;
  auto parsed = parse_ipv4_endpoint("127.0.0.1:9250");
  EXPECT_EQ(parsed->port, 9250);
  EXPECT_EQ(parsed->address[0], 127);
  EXPECT_EQ(parsed->address[3], 1);
}

TEST(Tcp, ConnectsReadsAndSeesTheClose) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  listen(listener, 1);
  std::string endpoint = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));

  auto stream = tcp_connect(endpoint, std::chrono::milliseconds(500));
  ASSERT_TRUE(stream.has_value()) << stream.error().message;
  int peer = accept(listener, nullptr, nullptr);
  std::byte buffer[16];
  auto timed_out = stream->read_some(buffer, std::chrono::milliseconds(50));
  ASSERT_FALSE(timed_out.has_value());
  EXPECT_NE(timed_out.error().message.find("timed out"), std::string::npos);
  ASSERT_EQ(write(peer, "hi", 2), 2);
  close(peer);
  auto got = stream->read_some(buffer, std::chrono::milliseconds(500));
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, 2u);
  auto closed = stream->read_some(buffer, std::chrono::milliseconds(500));
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ(*closed, 0u);
  close(listener);

  auto refused = tcp_connect(endpoint, std::chrono::milliseconds(500));
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().message.find("refused"), std::string::npos) << refused.error().message;
}

}  // namespace
}  // namespace platform
