// The wallet's Snowflake transport, run the way Tor runs it: as a managed
// transport whose bridge arguments (those of the torrc's Bridge line) arrive as
// the SOCKS5 user name and password of a connection to its listener. The
// bridge's front= holds two domains; the transport must send its broker request
// through one of them and never look up the two as one host name. Without
// network the request ends in a failed lookup of that front domain, which the
// transport's log shows. The test plays Tor's part on every system; on Linux,
// Debian's tor also runs the transport with the wallet's configuration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "child_process.h"
#include "platform/process.h"
#include "platform/tcp.h"
#include "tor/bridge_config.h"
#include "tor/runtime_names.h"
#include "tor/torrc.h"
#include "tor_test_support.h"

namespace tor {
namespace {

using namespace tor_test;
using namespace std::chrono_literals;
using talvo::test::ChildProcess;
using Arguments = std::vector<std::pair<std::string, std::string>>;

// The transport the build made with scripts/build-snowflake-client.sh; another
// build can be put to the same test by naming it in TALVO_TEST_SNOWFLAKE_TRANSPORT.
fs::path transport_program() {
  const char* other = std::getenv("TALVO_TEST_SNOWFLAKE_TRANSPORT");
  return other && *other ? fs::path(other) : fs::path(TALVO_SNOWFLAKE_TRANSPORT);
}

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    parts.emplace_back(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// The key=value arguments of the Bridge line the configuration writer makes,
// in their order: what Tor hands the transport.
Arguments bridge_arguments() {
  std::vector<std::string> words;
  for (auto& word : split(snowflake_bridge_line(), ' ')) {
    if (!word.empty()) words.push_back(word);
  }
  // "Bridge snowflake <address> <fingerprint>" come first.
  if (words.size() < 5) throw std::runtime_error("short Bridge line: " + snowflake_bridge_line());
  Arguments arguments;
  for (size_t i = 4; i < words.size(); ++i) {
    size_t equals = words[i].find('=');
    if (equals == std::string::npos) throw std::runtime_error("not key=value: " + words[i]);
    arguments.emplace_back(words[i].substr(0, equals), words[i].substr(equals + 1));
  }
  return arguments;
}

// "k=v;k=v", with '\', ';' and '=' escaped by '\' (the pluggable transport
// protocol's encoding of the SOCKS credentials).
std::string encode_arguments(const Arguments& arguments) {
  auto escaped = [](const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '\\' || c == ';' || c == '=') out += '\\';
      out += c;
    }
    return out;
  };
  std::string text;
  for (const auto& [key, value] : arguments) {
    if (!text.empty()) text += ';';
    text += escaped(key) + "=" + escaped(value);
  }
  return text;
}

std::span<const std::byte> bytes_of(const std::string& text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

std::string read_exactly(platform::TcpStream& stream, size_t size) {
  std::string data(size, '\0');
  size_t got = 0;
  while (got < size) {
    auto buffer = std::as_writable_bytes(std::span(data.data() + got, size - got));
    auto n = stream.read_some(buffer, 30s);
    if (!n) throw std::runtime_error("SOCKS read: " + n.error().message);
    if (*n == 0) throw std::runtime_error("the transport closed the SOCKS connection");
    got += *n;
  }
  return data;
}

void send(platform::TcpStream& stream, const std::string& data) {
  auto sent = stream.write_all(bytes_of(data), 30s);
  if (!sent) throw std::runtime_error("SOCKS write: " + sent.error().message);
}

void check(bool condition, const std::string& failure) {
  if (!condition) throw std::runtime_error(failure);
}

// SOCKS5 with user name and password carrying `arguments`, then CONNECT to the bridge.
void socks5_connect(platform::TcpStream& stream, const std::string& arguments,
                    const platform::Ipv4Endpoint& bridge) {
  send(stream, std::string{5, 1, 2});  // version 5, one method: user name and password
  check(read_exactly(stream, 2) == std::string{5, 2}, "the transport did not choose user name and password");
  // Up to 255 bytes in the user name, the rest in the password; a lone NUL
  // password means none.
  check(arguments.size() <= 510, "the bridge arguments do not fit in SOCKS5 credentials");
  std::string user = arguments.substr(0, 255);
  std::string password = arguments.size() > 255 ? arguments.substr(255) : std::string(1, '\0');
  send(stream,
       std::string{1, static_cast<char>(user.size())} + user + static_cast<char>(password.size()) + password);
  check(read_exactly(stream, 2) == std::string{1, 0}, "the transport refused the bridge arguments");
  std::string request{5, 1, 0, 1};
  for (auto octet : bridge.address) request += static_cast<char>(octet);
  request += static_cast<char>(bridge.port >> 8);
  request += static_cast<char>(bridge.port & 0xff);
  send(stream, request);
  check(read_exactly(stream, 10)[1] == 0, "the transport did not grant the connection");
}

// What the transport's log says about the broker requests.
struct BrokerRoute {
  std::vector<std::string> looked_up;  // host names the resolver was asked for
  std::vector<std::string> fronts;     // the "Front URL:" of each request
  bool answered = false;               // a broker response came back (a machine with network)
  std::string last_lines;              // the end of the log, for failure messages
};

BrokerRoute read_route(const fs::path& log) {
  // The log of a few broker requests is a few kilobytes; more is read no further.
  constexpr std::uintmax_t LIMIT = 4 << 20;
  std::error_code error;
  const std::uintmax_t size = std::min(fs::file_size(log, error), LIMIT);
  if (error) return {};
  std::ifstream file(log, std::ios::binary);
  std::string text(static_cast<size_t>(size), '\0');
  file.read(text.data(), static_cast<std::streamsize>(size));
  text.resize(static_cast<size_t>(file.gcount()));

  BrokerRoute route;
  route.last_lines = text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
  for (auto line : split(text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (size_t at = line.find("lookup "); at != std::string::npos; at = line.find("lookup ", at + 1)) {
      size_t start = at + 7;
      size_t end = line.find_first_of(" :", start);
      route.looked_up.push_back(
          line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    }
    if (size_t at = line.find("Front URL:"); at != std::string::npos) {
      std::string front = line.substr(at + 10);
      front.erase(0, front.find_first_not_of(' '));
      route.fronts.push_back(front);
    }
    if (line.find("HTTP rendezvous response:") != std::string::npos) route.answered = true;
  }
  return route;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The broker's host name (of url=): looked up, it shows a request sent without fronting.
std::string broker_host() {
  std::string_view url = SNOWFLAKE_BRIDGE.broker_url;
  if (size_t scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  return std::string(url.substr(0, url.find_first_of(":/")));
}

// Reads the log until it shows a broker request through one of the two front
// domains, through the joined list or without fronting, or until a generous
// limit passes or `running` turns false. The first request starts at once,
// the next ones every ten seconds.
template <class Running>
BrokerRoute wait_for_broker_request(const fs::path& log, Running running) {
  const auto fronts = split(SNOWFLAKE_BRIDGE.front_domains, ',');
  const std::string joined(SNOWFLAKE_BRIDGE.front_domains);
  const auto deadline = std::chrono::steady_clock::now() + 180s;
  for (;;) {
    BrokerRoute route = read_route(log);
    bool through_one = std::any_of(fronts.begin(), fronts.end(), [&](const std::string& front) {
      return contains(route.looked_up, front) || (route.answered && contains(route.fronts, front));
    });
    bool through_joined = contains(route.looked_up, joined) || contains(route.fronts, joined);
    bool direct = contains(route.looked_up, broker_host());
    if (through_one || through_joined || direct || !running() ||
        std::chrono::steady_clock::now() > deadline) {
      return route;
    }
    std::this_thread::sleep_for(100ms);
  }
}

// Starts the transport, hands it `arguments` over SOCKS and waits until its log
// shows a broker request through one of the two front domains, through the
// joined list or without fronting; returns the log's reading.
BrokerRoute run_transport(const TempFolder& temp, const Arguments& arguments) {
  const fs::path program = transport_program();
  if (!fs::is_regular_file(program)) throw std::runtime_error("no transport at " + program.string());
  const fs::path log = temp.path / "transport.log";
  ScopedEnvironment version{"TOR_PT_MANAGED_TRANSPORT_VER", "1"};
  ScopedEnvironment methods{"TOR_PT_CLIENT_TRANSPORTS", "snowflake"};
  ScopedEnvironment state{"TOR_PT_STATE_LOCATION", temp.path / "state"};
  ScopedEnvironment exit_on_close{"TOR_PT_EXIT_ON_STDIN_CLOSE", "1"};
  ScopedEnvironment no_proxy{"TOR_PT_PROXY", std::nullopt};

  ChildProcess transport({program.string(), "-log", log.string()});
  std::string listener;
  for (;;) {
    std::string line = transport.read_line(120s);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("CMETHOD snowflake socks5 ", 0) == 0) listener = line.substr(25);
    if (line == "CMETHODS DONE") break;
    if (line.find("ERROR") != std::string::npos) throw std::runtime_error("transport: " + line);
  }
  if (listener.empty()) throw std::runtime_error("the transport offered no snowflake listener");

  auto stream = platform::tcp_connect(listener, 30s);
  if (!stream) throw std::runtime_error("connecting to " + listener + ": " + stream.error().message);
  auto bridge = platform::parse_ipv4_endpoint(SNOWFLAKE_BRIDGE.address);
  if (!bridge) throw std::runtime_error("bridge address: " + bridge.error().message);
  socks5_connect(*stream, encode_arguments(arguments), *bridge);

  // Tor reads what the transport prints (its LOG and STATUS lines, one of
  // them with the whole WebRTC offer) all along, and so does the test: a full
  // pipe would stop the transport before its broker request.
  BrokerRoute route = wait_for_broker_request(log, [&] {
    try {
      for (;;) transport.read_line(20ms);
    } catch (const std::runtime_error&) {
      // Nothing more for now (or the output has ended).
    }
    return true;
  });
  stream->close();
  transport.close_stdin();
  EXPECT_EQ(transport.wait(60s), 0) << "the transport did not end cleanly when its input closed";
  return route;
}

std::string describe(const BrokerRoute& route) {
  auto listed = [](std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::string text;
    for (auto& name : names) text += " [" + name + "]";
    return text;
  };
  return "looked up:" + listed(route.looked_up) + "; fronts:" + listed(route.fronts) + "\nthe log ends:\n" +
         route.last_lines;
}

// The two domains of the bridge line, which the checks below name.
std::vector<std::string> front_domains() {
  auto fronts = split(SNOWFLAKE_BRIDGE.front_domains, ',');
  EXPECT_EQ(fronts.size(), 2u) << SNOWFLAKE_BRIDGE.front_domains;
  return fronts;
}

void expect_one_front(const BrokerRoute& route) {
  const auto fronts = front_domains();
  const std::string joined(SNOWFLAKE_BRIDGE.front_domains);
  EXPECT_FALSE(contains(route.looked_up, joined))
      << "the front list was looked up as one host; " << describe(route);
  EXPECT_FALSE(contains(route.fronts, joined))
      << "the front list was used as one domain; " << describe(route);
  EXPECT_FALSE(contains(route.looked_up, broker_host()))
      << "a broker request went without fronting; " << describe(route);
  bool through_one = false;
  for (const auto& front : fronts) {
    through_one =
        through_one || contains(route.looked_up, front) || (route.answered && contains(route.fronts, front));
  }
  EXPECT_TRUE(through_one) << "no broker request went through " << fronts[0] << " or " << fronts[1] << "; "
                           << describe(route);
  // Every request names one of the two, nothing else.
  EXPECT_TRUE(std::all_of(route.fronts.begin(), route.fronts.end(), [&](const std::string& front) {
    return contains(fronts, front);
  })) << describe(route);
}

TEST(SnowflakeTransport, SendsTheBrokerRequestThroughOneFrontOfTheBridgeLine) {
  TempFolder temp{"transport"};
  Arguments arguments = bridge_arguments();
  ASSERT_TRUE(std::any_of(arguments.begin(), arguments.end(), [](const auto& argument) {
    return argument.first == "front" && argument.second == SNOWFLAKE_BRIDGE.front_domains;
  })) << snowflake_bridge_line();
  expect_one_front(run_transport(temp, arguments));
}

// Later bridge lines name the list fronts=; the transport takes it the same way.
TEST(SnowflakeTransport, TakesTheListAsFrontsToo) {
  TempFolder temp{"transport"};
  Arguments arguments = bridge_arguments();
  for (auto& [key, value] : arguments) {
    if (key == "front") key = "fronts";
  }
  expect_one_front(run_transport(temp, arguments));
}

#ifndef _WIN32
// Debian's tor (Linux only) with the wallet's configuration, the transport line
// pointing at the transport under test with a log: tor itself starts the
// transport and hands it the Bridge line's arguments.
TEST(SnowflakeTransport, TorHandsItTheBridgeLineAndItUsesOneFront) {
  TempFolder temp{"transport-tor"};
  const fs::path log = temp.path / "transport.log";
  TorEndpoints endpoints{.socks_addr = "127.0.0.1:" + std::to_string(free_port()),
                         .control_addr = "127.0.0.1:" + std::to_string(free_port())};
  std::string torrc;
  for (const auto& line : split(torrc_text(endpoints), '\n')) {
    if (line.empty() || line == "Log notice stdout") continue;
    if (line.rfind("ClientTransportPlugin ", 0) == 0) {
      ASSERT_EQ(line, "ClientTransportPlugin snowflake exec " + std::string(TRANSPORT_PATH_IN_TORRC));
      torrc += "ClientTransportPlugin snowflake exec " + transport_program().string() + " -log " +
               log.string() + "\n";
    } else {
      torrc += line + "\n";
    }
  }
  write_file(temp.path / "torrc", torrc);
  fs::create_directories(temp.path / DATA_DIRECTORY_NAME);

  auto tor = platform::start_process(
      {.program = "/usr/bin/tor", .arguments = {"--quiet", "-f", "torrc"}, .working_directory = temp.path});
  ASSERT_TRUE(tor.has_value()) << tor.error().message;
  std::optional<platform::ExitStatus> ended;
  BrokerRoute route = wait_for_broker_request(log, [&] {
    auto status = tor->try_wait();
    if (status && *status) ended = **status;
    return !ended;
  });
  ASSERT_FALSE(ended) << "tor ended: " << platform::exit_status_text(*ended) << "\n"
                      << read_file(temp.path / LOG_FILE_NAME);
  ASSERT_TRUE(tor->terminate().has_value());
  ASSERT_TRUE(tor->wait().has_value());
  expect_one_front(route);
}
#endif

}  // namespace
}  // namespace tor
