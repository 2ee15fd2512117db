// Only the Tor the wallet started can answer for the Tor route. Another local
// user's listener on either fixed port stops the start before Tor is launched;
// a control listener that cannot prove it knows the cookie gets nothing
// derived from it; a Tor that is another process, has its SOCKS listener
// elsewhere or has ended by the time it reports a complete bootstrap is
// refused; a cookie left by an earlier run is gone before Tor starts. Also the
// SAFECOOKIE hashes, the readers of Tor's replies and the exchange itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "platform/process.h"
#include "platform/secure_random.h"
#include "tor/bootstrap.h"
#include "tor/control_auth.h"
#include "tor/launch.h"
#include "tor_test_support.h"

namespace tor {
namespace {

using namespace tor_test;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::string_view SERVER_KEY = "Tor safe cookie authentication server-to-controller hash";
constexpr std::string_view CONTROLLER_KEY = "Tor safe cookie authentication controller-to-server hash";

std::string hmac_sha256(std::string_view key, std::string_view message) {
  unsigned char out[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()),
                                message.size());
  crypto_auth_hmacsha256_final(&state, out);
  return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

std::string hex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char byte : bytes) {
    text += digits[byte >> 4];
    text += digits[byte & 0xF];
  }
  return text;
}

std::string lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string unhex(std::string_view text) {
  auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  std::string bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    bytes += static_cast<char>(value(text[i]) * 16 + value(text[i + 1]));
  }
  return bytes;
}

std::string random_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  platform::fill_secure_random(std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), size));
  return bytes;
}

std::string done_reading() {
  return "250-status/bootstrap-phase=NOTICE BOOTSTRAP PROGRESS=100 TAG=done SUMMARY=\"Done\"\r\n250 OK\r\n";
}

// Tor's bytes for the commands after the challenge: AUTHENTICATE's 250 OK,
// the GETINFO answers, QUIT's.
std::string tor_reply(const std::string& getinfo_answers) {
  return "250 OK\r\n" + getinfo_answers + "250 closing connection\r\n";
}

std::string identity_answers(const std::string& pid, const std::string& socks_listeners) {
  return "250-process/pid=" + pid + "\r\n250 OK\r\n250-net/listeners/socks=" + socks_listeners +
         "\r\n250 OK\r\n";
}

// Whether the child has ended as its parent's next try_wait sees it: a zombie
// not yet reaped on Linux, a signalled handle on Windows.
bool child_has_ended(std::int64_t pid) {
#ifdef _WIN32
  return !process_exists(pid);
#else
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const auto name_end = stat.rfind(')');
  return stat.empty() ||
         (name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] == 'Z');
#endif
}

// Listens on `port` (0: any free one); a port that a process of the test
// itself just left may take a moment to be free again under Wine.
TestSocket listen_when_free(int port) {
  const auto until = std::chrono::steady_clock::now() + 30s;
  for (;;) {
    if (auto listener = TestSocket::listen(port)) return std::move(*listener);
    if (std::chrono::steady_clock::now() > until)
      throw std::runtime_error("port " + std::to_string(port) + " stays taken");
    std::this_thread::sleep_for(50ms);
  }
}

// What another local user could put on Tor's ports: a control listener that
// answers anything at all with Tor's bytes for a complete bootstrap, and a
// SOCKS listener that accepts every connection. It records every byte sent to
// either.
class StandIn {
 public:
  // 0 leaves that port alone. `answer` is sent for every chunk received on the
  // control port.
  StandIn(int control_port, int socks_port, std::string answer = tor_reply(done_reading()))
      : answer_(std::move(answer)) {
    if (control_port != 0) control_.emplace(listen_when_free(control_port));
    if (socks_port != 0) socks_.emplace(listen_when_free(socks_port));
    thread_ = std::thread([this] { run(); });
  }
  ~StandIn() {
    stop_ = true;
    thread_.join();
  }
  std::string control_address() const { return "127.0.0.1:" + std::to_string(control_->port()); }
  std::string socks_address() const { return "127.0.0.1:" + std::to_string(socks_->port()); }
  std::string received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  int socks_connections() const { return socks_connections_; }

 private:
  struct Client {
    TestSocket socket;
    bool control;
  };

  void run() {
    std::vector<Client> clients;
    while (!stop_) {
      std::vector<TestSocket*> watched;
      if (control_) watched.push_back(&*control_);
      if (socks_) watched.push_back(&*socks_);
      for (auto& client : clients) watched.push_back(&client.socket);
      const auto ready = TestSocket::readable(watched, 50ms);
      std::vector<Client> accepted;  // added after the pass: `watched` points into `clients`
      for (std::size_t i = 0; i < watched.size(); ++i) {
        if (!ready[i]) continue;
        if ((control_ && watched[i] == &*control_) || (socks_ && watched[i] == &*socks_)) {
          const bool control = control_ && watched[i] == &*control_;
          if (auto peer = watched[i]->accept(0ms)) {
            if (!control) ++socks_connections_;
            accepted.push_back({std::move(*peer), control});
          }
          continue;
        }
        auto client = std::find_if(clients.begin(), clients.end(),
                                   [&](const Client& c) { return &c.socket == watched[i]; });
        std::string got = client->socket.receive(0ms);
        if (got.empty()) {
          client->socket.close();
          continue;
        }
        {
          std::lock_guard lock(mutex_);
          received_ += got;
        }
        if (client->control) client->socket.send_all(answer_);
      }
      std::erase_if(clients, [](const Client& c) { return !c.socket.valid(); });
      for (auto& client : accepted) clients.push_back(std::move(client));
    }
  }

  std::string answer_;
  std::optional<TestSocket> control_, socks_;
  std::atomic<bool> stop_ = false;
  std::atomic<int> socks_connections_ = 0;
  mutable std::mutex mutex_;
  std::string received_;
  std::thread thread_;
};

// A control listener of the test's own that speaks Tor's SAFECOOKIE exchange
// byte for byte with the cookie it is given, then answers the commands after a
// correct AUTHENTICATE (up to QUIT) with `answer()`, which may also act first.
// A wrong AUTHENTICATE gets Tor's 515.
class ScriptedTor {
 public:
  ScriptedTor(std::string cookie, std::function<std::string()> answer, bool keep_open = false)
      : cookie_(std::move(cookie)),
        answer_(std::move(answer)),
        keep_open_(keep_open),
        listener_(listen_when_free(0)) {
    thread_ = std::thread([this] {
      while (!stop_) {
        if (auto client = listener_.accept(50ms)) {
          ++connections_;
          serve(*client);
        }
      }
    });
  }
  ~ScriptedTor() {
    stop_ = true;
    thread_.join();
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(listener_.port()); }
  std::string received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  int connections() const { return connections_; }

 private:
  void serve(TestSocket& client) {
    std::string buffer;
    auto more = [&] {
      std::string got = client.receive(10s);
      std::lock_guard lock(mutex_);
      received_ += got;
      buffer += got;
      return !got.empty();
    };
    auto line = [&]() -> std::optional<std::string> {
      while (buffer.find("\r\n") == std::string::npos) {
        if (!more()) return std::nullopt;
      }
      std::string first = buffer.substr(0, buffer.find("\r\n"));
      buffer.erase(0, first.size() + 2);
      return first;
    };
    const auto challenge = line();
    std::smatch nonce;
    if (!challenge ||
        !std::regex_match(*challenge, nonce, std::regex("AUTHCHALLENGE SAFECOOKIE ([0-9A-Fa-f]{64})"))) {
      client.send_all("514 Authentication required.\r\n");
      return;
    }
    const std::string server_nonce = random_bytes(32);
    const std::string material = cookie_ + unhex(nonce[1].str()) + server_nonce;
    client.send_all("250 AUTHCHALLENGE SERVERHASH=" + hex(hmac_sha256(SERVER_KEY, material)) +
                    " SERVERNONCE=" + hex(server_nonce) + "\r\n");
    const auto authenticate = line();
    if (!authenticate ||
        lower(*authenticate) != lower("AUTHENTICATE " + hex(hmac_sha256(CONTROLLER_KEY, material)))) {
      client.send_all("515 Authentication failed: Safe cookie response did not match expected value.\r\n");
      return;
    }
    while (buffer.find("QUIT\r\n") == std::string::npos && more()) {
    }
    client.send_all(answer_());
    if (keep_open_) {
      while (!stop_ && more()) {
      }
    }
  }

  std::string cookie_;
  std::function<std::string()> answer_;
  bool keep_open_;
  TestSocket listener_;
  std::atomic<bool> stop_ = false;
  std::atomic<int> connections_ = 0;
  mutable std::mutex mutex_;
  std::string received_;
  std::thread thread_;
};

platform::Process start_sleeper() {
  auto sleeper = platform::start_process(
      {.program = TALVO_TEST_CHILD, .arguments = {"sleep", "60"}, .working_directory = {}});
  if (!sleeper) throw std::runtime_error(sleeper.error().message);
  return std::move(*sleeper);
}

// Start options on free ports with waits long enough for a loaded machine;
// every refusal below must come from the first answer, not from the limit.
TorStartOptions free_port_options() {
  TorStartOptions options;
  options.endpoints.socks_addr = "127.0.0.1:" + std::to_string(free_port());
  options.endpoints.control_addr = "127.0.0.1:" + std::to_string(free_port());
  options.timing.control_connect = 5s;
  options.timing.control_read = 10s;
  options.timing.cycle_pause = 100ms;
  options.timing.bootstrap_limit = 30s;
  return options;
}

// Values computed apart from this code (Python's hmac module).
TEST(SafeCookie, HashesAreTorsHmacs) {
  std::array<std::uint8_t, 32> cookie;
  SafeCookieNonce client_nonce, server_nonce;
  for (std::uint8_t i = 0; i < 32; ++i) {
    cookie[i] = i;
    client_nonce[i] = static_cast<std::uint8_t>(32 + i);
    server_nonce[i] = static_cast<std::uint8_t>(64 + i);
  }
  EXPECT_EQ(hex_upper(safecookie_server_hash(cookie, client_nonce, server_nonce)),
            "3C8780AB52365C0D080750447E5F64DABC00428C6C434579C2043E18C1F85389");
  EXPECT_EQ(hex_upper(safecookie_controller_hash(cookie, client_nonce, server_nonce)),
            "B47642DF2D5ABB84F69E6D02D41BED6B44AEE33E69562528A82166FC98BC0B1E");
  EXPECT_TRUE(same_hash(safecookie_server_hash(cookie, client_nonce, server_nonce),
                        safecookie_server_hash(cookie, client_nonce, server_nonce)));
  SafeCookieHash other = safecookie_server_hash(cookie, client_nonce, server_nonce);
  other[31] ^= 1;
  EXPECT_FALSE(same_hash(other, safecookie_server_hash(cookie, client_nonce, server_nonce)));
}

TEST(SafeCookie, ChallengeAnswerIsTorsLineExactly) {
  const std::string hash = "3C8780AB52365C0D080750447E5F64DABC00428C6C434579C2043E18C1F85389";
  const std::string nonce(64, 'a');
  const auto reply =
      parse_authchallenge_reply("250 AUTHCHALLENGE SERVERHASH=" + hash + " SERVERNONCE=" + nonce);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(hex_upper(reply->server_hash), hash);
  EXPECT_EQ(hex_upper(reply->server_nonce), std::string(64, 'A'));
  EXPECT_TRUE(
      parse_authchallenge_reply("250 AUTHCHALLENGE SERVERHASH=" + lower(hash) + " SERVERNONCE=" + nonce));
  const std::string refused[] = {
      "",
      "250 OK",
      "250-AUTHCHALLENGE SERVERHASH=" + hash + " SERVERNONCE=" + nonce,
      "250 AUTHCHALLENGE SERVERNONCE=" + nonce + " SERVERHASH=" + hash,
      "250 AUTHCHALLENGE SERVERHASH=" + hash.substr(2) + " SERVERNONCE=" + nonce + "00",
      "250 AUTHCHALLENGE SERVERHASH=" + hash + " SERVERNONCE=" + nonce + " ",
      "250 AUTHCHALLENGE SERVERHASH=" + hash + "  SERVERNONCE=" + nonce.substr(1),
      "250 AUTHCHALLENGE SERVERHASH=" + hash.substr(0, 63) + "G SERVERNONCE=" + nonce,
      "250 AUTHCHALLENGE SERVERHASH=" + hash + " SERVERNONCE=" + nonce.substr(0, 63) + "-",
      "515 Authentication failed: Authentication cookie did not match expected value.",
  };
  for (const auto& line : refused) EXPECT_FALSE(parse_authchallenge_reply(line)) << line;
}

TEST(ControlReplies, GetinfoValuesComeFromWholeLines) {
  const std::string reply =
      "250 OK\r\n250-status/bootstrap-phase=NOTICE BOOTSTRAP PROGRESS=100 TAG=done SUMMARY=\"Done\"\r\n250 "
      "OK\r\n"
      "250-process/pid=4242\r\n250 OK\r\n250-net/listeners/socks=\"127.0.0.1:9250\" \"[::1]:9250\"\r\n250 "
      "OK\r\n"
      "250 closing connection\r\n";
  EXPECT_EQ(getinfo_value(reply, "process/pid"), "4242");
  EXPECT_EQ(getinfo_value(reply, "net/listeners/socks"), "\"127.0.0.1:9250\" \"[::1]:9250\"");
  EXPECT_EQ(getinfo_value(reply, "net/listeners"), std::nullopt);
  EXPECT_EQ(getinfo_value("250-process/pid=4242", "process/pid"), std::nullopt);  // cut off
  EXPECT_EQ(getinfo_value("250 OK\r\n250-process/pidx=1\r\n", "process/pid"), std::nullopt);
  EXPECT_EQ(getinfo_value("250+process/pid=\r\n1\r\n.\r\n", "process/pid"), std::nullopt);
  EXPECT_EQ(getinfo_value("250-x=y 250-process/pid=1\r\n", "process/pid"), std::nullopt);
  EXPECT_EQ(getinfo_value("250-process/pid=1\r\n250-process/pid=2\r\n", "process/pid"), "1");
  EXPECT_EQ(getinfo_value("250-net/listeners/socks=\r\n", "net/listeners/socks"), "");

  EXPECT_EQ(parse_process_id("4242"), 4242);
  EXPECT_EQ(parse_process_id("999999999999999999"), 999999999999999999);
  for (const char* bad : {"", "-1", "+1", "12a", " 12", "12 ", "0x10", "1000000000000000000"}) {
    EXPECT_EQ(parse_process_id(bad), std::nullopt) << bad;
  }

  using List = std::vector<std::string>;
  EXPECT_EQ(parse_listener_list(""), List{});
  EXPECT_EQ(parse_listener_list("\"127.0.0.1:9250\""), List{"127.0.0.1:9250"});
  EXPECT_EQ(parse_listener_list("\"[::1]:9250\" \"127.0.0.1:9250\""), (List{"[::1]:9250", "127.0.0.1:9250"}));
  EXPECT_EQ(parse_listener_list("\"\""), List{""});
  for (const char* bad : {"127.0.0.1:9250", "\"127.0.0.1:9250", "\"a\" ", " \"a\"", "\"a\"  \"b\"",
                          "\"a\"\"b\"", "\"a\\\"\"", "\"a\\\\b\"", "\"a\"x"}) {
    EXPECT_EQ(parse_listener_list(bad), std::nullopt) << bad;
  }
}

TEST(ControlReplies, ReadingHoldsTheProgressAndTheTwoValues) {
  const auto full =
      control_reading_from_reply(tor_reply(done_reading() + identity_answers("4242", "\"127.0.0.1:9250\"")));
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->status, (BootstrapStatus{100, "done"}));
  EXPECT_EQ(full->process_id, "4242");
  EXPECT_EQ(full->socks_listeners, "\"127.0.0.1:9250\"");

  const auto cut = control_reading_from_reply("250 OK\r\n" + done_reading() +
                                              "250-process/pid=4242\r\n250 OK\r\n250-net/lis");
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->process_id, "4242");
  EXPECT_EQ(cut->socks_listeners, std::nullopt);

  EXPECT_EQ(control_reading_from_reply(
                "515 Authentication failed: Safe cookie response did not match expected value.\r\n"),
            std::nullopt);
  EXPECT_EQ(control_reading_from_reply(tor_reply(identity_answers("1", "\"a\""))),
            std::nullopt);  // no progress
}

BootstrapTiming generous_timing() {
  BootstrapTiming timing;
  timing.control_connect = 5s;
  timing.control_read = 10s;
  timing.control_write = 5s;
  return timing;
}

// The exchange in order: the challenge alone, then, once the server proved the
// cookie, the controller's proof and the questions in one write.
TEST(QueryControlReading, ProvesTheCookieOnlyAfterTheServerDid) {
  TempFolder data;
  const std::string cookie = random_bytes(32);
  write_file(data.path / "control_auth_cookie", cookie);
  // It answers only a correct proof; a wrong one gets 515 and no reading.
  ScriptedTor tor(cookie,
                  [] { return tor_reply(done_reading() + identity_answers("77", "\"127.0.0.1:9250\"")); });
  auto reading = query_control_reading(
      data.path, {.socks_addr = "127.0.0.1:1", .control_addr = tor.address()}, generous_timing());
  ASSERT_TRUE(reading.has_value()) << reading.error().message;
  ASSERT_TRUE(reading->has_value()) << tor.received();
  EXPECT_EQ((*reading)->status, (BootstrapStatus{100, "done"}));
  EXPECT_EQ((*reading)->process_id, "77");
  EXPECT_EQ((*reading)->socks_listeners, "\"127.0.0.1:9250\"");
  EXPECT_TRUE(std::regex_match(
      tor.received(), std::regex("AUTHCHALLENGE SAFECOOKIE [0-9A-F]{64}\r\nAUTHENTICATE [0-9A-F]{64}\r\n"
                                 "GETINFO status/bootstrap-phase\r\nGETINFO process/pid\r\n"
                                 "GETINFO net/listeners/socks\r\nQUIT\r\n")))
      << tor.received();
  EXPECT_THAT(lower(tor.received()), Not(HasSubstr(lower(hex(cookie)))));
}

TEST(QueryControlReading, UsesAReplyCutOffByTheReadLimit) {
  TempFolder data;
  const std::string cookie = random_bytes(32);
  write_file(data.path / "control_auth_cookie", cookie);
  ScriptedTor tor(
      cookie, [] { return std::string("250 OK\r\n250-status/bootstrap-phase=NOTICE BOOTSTRAP PROGRESS=61"); },
      true);
  BootstrapTiming timing = generous_timing();
  timing.control_read = 1s;
  // Each read has the limit, so a slow challenge answer on a busy machine
  // gives nothing and is asked again.
  std::optional<std::uint8_t> progress;
  auto took = 0ms;
  for (int attempt = 0; attempt < 20 && !progress; ++attempt) {
    const auto started = std::chrono::steady_clock::now();
    progress = query_bootstrap_progress(data.path,
                                        {.socks_addr = "127.0.0.1:1", .control_addr = tor.address()}, timing);
    took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  }
  EXPECT_EQ(progress, 61);
  EXPECT_GE(took, 900ms);  // it waited for the limit
}

TEST(QueryControlReading, NothingWhileThereIsNoAnswer) {
  TempFolder data;
  const std::string cookie = random_bytes(32);
  ScriptedTor tor(cookie, [] { return tor_reply(done_reading()); });
  TorEndpoints endpoints{.socks_addr = "127.0.0.1:1", .control_addr = tor.address()};
  auto nothing = [&](const BootstrapTiming& timing = generous_timing()) {
    auto reading = query_control_reading(data.path, endpoints, timing);
    return reading.has_value() && !reading->has_value();
  };
  EXPECT_TRUE(nothing()) << "no cookie yet";
  write_file(data.path / "control_auth_cookie", cookie.substr(1));
  EXPECT_TRUE(nothing()) << "a cookie too short";
  write_file(data.path / "control_auth_cookie", cookie + "x");
  EXPECT_TRUE(nothing()) << "a cookie too long";
  EXPECT_EQ(tor.connections(), 0) << "connected without a cookie";

  write_file(data.path / "control_auth_cookie", cookie);
  endpoints.control_addr = "127.0.0.1:" + std::to_string(free_port());
  EXPECT_TRUE(nothing()) << "nobody listening";
  {
    // Accepted by the system, never answered: a Tor not serving yet.
    Listener silent(free_port());
    ASSERT_TRUE(silent.ok());
    endpoints.control_addr = "127.0.0.1:" + std::to_string(silent.socket->port());
    BootstrapTiming short_read = generous_timing();
    short_read.control_read = 300ms;
    EXPECT_TRUE(nothing(short_read)) << "a silent listener";
  }
  {
    ScriptedTor not_text(cookie, [] { return tor_reply("250 OK\r\nPROGRESS=\xff\xfe 50\r\n"); });
    endpoints.control_addr = not_text.address();
    EXPECT_TRUE(nothing()) << "an answer that is not UTF-8";
    EXPECT_EQ(not_text.connections(), 1);
  }
}

// Whatever answers the challenge, but not with Tor's line, is refused; the
// progress-only question then gives nothing.
TEST(QueryControlReading, AnyOtherAnswerToTheChallengeIsRefused) {
  TempFolder data;
  const std::string cookie = random_bytes(32);
  write_file(data.path / "control_auth_cookie", cookie);
  const std::string answers[] = {
      "514 Authentication required.\r\n",
      "250 AUTHCHALLENGE SERVERHASH=00 SERVERNONCE=00\r\n",
      std::string(2000, 'A'),  // no line end within the line limit
      tor_reply(done_reading()),
  };
  for (const auto& answer : answers) {
    const int port = free_port();
    StandIn stand_in(port, 0, answer);
    const TorEndpoints endpoints{.socks_addr = "127.0.0.1:1",
                                 .control_addr = "127.0.0.1:" + std::to_string(port)};
    auto reading = query_control_reading(data.path, endpoints, generous_timing());
    ASSERT_FALSE(reading.has_value()) << answer;
    EXPECT_EQ(reading.error().message,
              "the Tor control port " + endpoints.control_addr +
                  " did not answer the cookie challenge; it is not the Tor started here");
    EXPECT_EQ(query_bootstrap_progress(data.path, endpoints, generous_timing()), std::nullopt);
    EXPECT_THAT(stand_in.received(), Not(HasSubstr("AUTHENTICATE")));
  }
}

// Someone else's listener on one of the fixed addresses, after an earlier run
// left its cookie in the working copy: the start stops before Tor is launched,
// and the listener gets not one byte.
class StandInBeforeTheStart : public ::testing::TestWithParam<int> {};

TEST_P(StandInBeforeTheStart, StopsTheStartBeforeTorIsLaunched) {
  TempFolder temp{"standin"};
  fs::path source = temp.path / "home" / "runtime" / "tor";
  fs::create_directories(source);
  fs::copy_file(fake_tor_program(), source / TOR_NAME);
  write_file(source / "pluggable_transports" / LYREBIRD_NAME, "", true);
  ScopedEnvironment home{"TALVO_WALLET_HOME", temp.path / "home"};
  ScopedEnvironment data{std::string(platform::USER_DATA_VARIABLE), temp.path / "data"};
  ScopedEnvironment progress{"TALVO_FAKE_TOR_PROGRESS", "100"};
  ScopedEnvironment socks{"TALVO_FAKE_TOR_SOCKS", "listen"};
  ScopedEnvironment exit_code{"TALVO_FAKE_TOR_EXIT", std::nullopt};
  ScopedEnvironment reported_pid{"TALVO_FAKE_TOR_REPORTED_PID", std::nullopt};
  ScopedEnvironment reported_socks{"TALVO_FAKE_TOR_REPORTED_SOCKS", std::nullopt};

  {
    auto earlier = start_tor_runtime();
    ASSERT_TRUE(earlier.has_value()) << earlier.error().message;
  }
  const fs::path cookie = temp.path / "data" / "TALVO_WALLET" / "tor8" / "talvo_data" / "control_auth_cookie";
  const std::string stale = read_file(cookie);
  ASSERT_EQ(stale.size(), 32u);
  // The ended Tor's listeners close soon, not necessarily at once (Wine).
  for (int port : {9250, 9251}) {
    bool freed = false;
    for (int i = 0; i < 60 && !freed; ++i) {
      freed = talvo::test::port_free(port);
      if (!freed) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(freed) << "port " << port << " stays taken after the earlier run";
  }

  const int port = GetParam();
  StandIn stand_in(port == 9251 ? port : 0, port == 9250 ? port : 0);
  auto runtime = start_tor_runtime();
  ASSERT_FALSE(runtime.has_value()) << "the route went through the stand-in";
  EXPECT_EQ(runtime.error().message,
            "127.0.0.1:" + std::to_string(port) + " is already in use; close the other Tor process first");
  EXPECT_EQ(stand_in.received(), "");
  // The fake Tor writes a cookie of its own before anything else: none ran.
  EXPECT_EQ(read_file(cookie), stale);
}

INSTANTIATE_TEST_SUITE_P(FixedPort, StandInBeforeTheStart, ::testing::Values(9251, 9250),
                         [](const auto& info) { return "Port" + std::to_string(info.param); });

// A stand-in on the control address with a cookie on disk (as when it took the
// port after the check): it answers PROGRESS=100 to anything, but cannot answer
// the challenge, so it never sees the cookie or anything made from it.
TEST(ControlGuard, AStandInThatCannotProveTheCookieGetsNothingOfIt) {
  TempFolder data;
  const std::string cookie = random_bytes(32);
  write_file(data.path / "control_auth_cookie", cookie);
  TorStartOptions options = free_port_options();
  StandIn stand_in(std::stoi(options.endpoints.control_addr.substr(10)),
                   std::stoi(options.endpoints.socks_addr.substr(10)));
  platform::Process tor = start_sleeper();
  const std::int64_t pid = tor.id();

  auto runtime = wait_for_bootstrap(std::move(tor), data.path, options);
  ASSERT_FALSE(runtime.has_value()) << "the route went through the stand-in";
  EXPECT_EQ(runtime.error().message,
            "the Tor control port " + options.endpoints.control_addr +
                " did not answer the cookie challenge; it is not the Tor started here");
  const std::string received = stand_in.received();
  EXPECT_TRUE(std::regex_match(received, std::regex("(AUTHCHALLENGE SAFECOOKIE [0-9A-F]{64}\r\n)+")))
      << received;
  EXPECT_THAT(lower(received), Not(HasSubstr(lower(hex(cookie)))));
  EXPECT_EQ(stand_in.socks_connections(), 0);
  EXPECT_FALSE(process_exists(pid)) << "Tor is stopped";
}

// A listener that speaks the exchange but knows another cookie: its server
// hash is wrong, and the start ends at that answer.
TEST(ControlGuard, AWrongServerHashEndsTheStartAtOnce) {
  TempFolder data;
  write_file(data.path / "control_auth_cookie", random_bytes(32));
  ScriptedTor impostor(random_bytes(32), [] { return tor_reply(done_reading()); });
  TorStartOptions options = free_port_options();
  options.endpoints.control_addr = impostor.address();
  platform::Process tor = start_sleeper();
  const std::int64_t pid = tor.id();

  auto runtime = wait_for_bootstrap(std::move(tor), data.path, options);
  ASSERT_FALSE(runtime.has_value());
  EXPECT_EQ(runtime.error().message,
            "the Tor control port " + impostor.address() +
                " failed the cookie challenge (wrong server hash); it is not the Tor started here");
  EXPECT_EQ(impostor.connections(), 1) << "a wrong hash is not retried";
  EXPECT_TRUE(std::regex_match(impostor.received(), std::regex("AUTHCHALLENGE SAFECOOKIE [0-9A-F]{64}\r\n")))
      << impostor.received();
  EXPECT_FALSE(process_exists(pid)) << "Tor is stopped";
}

// A Tor that has ended by the time it reports 100 % (its control port is
// played by the test, which ends the child while answering).
TEST(ControlGuard, TorEndedWhenCompleteIsNotReady) {
  TempFolder data;
  const std::string cookie = random_bytes(32);
  write_file(data.path / "control_auth_cookie", cookie);
  TorStartOptions options = free_port_options();
  Listener socks(std::stoi(options.endpoints.socks_addr.substr(10)));  // a SOCKS port that accepts
  ASSERT_TRUE(socks.ok());
  platform::Process tor = start_sleeper();
  const std::int64_t pid = tor.id();
  std::atomic<bool> ended = false;
  ScriptedTor control(cookie, [&] {
    talvo::test::kill_process(pid);
    for (int i = 0; i < 600 && !ended; ++i) {
      ended = child_has_ended(pid);
      if (!ended) std::this_thread::sleep_for(50ms);
    }
    return tor_reply(done_reading() +
                     identity_answers(std::to_string(pid), "\"" + options.endpoints.socks_addr + "\""));
  });
  options.endpoints.control_addr = control.address();

  auto runtime = wait_for_bootstrap(std::move(tor), data.path, options);
  ASSERT_TRUE(ended.load()) << "the child did not end";
  ASSERT_FALSE(runtime.has_value()) << "an ended Tor was taken as ready";
  EXPECT_THAT(runtime.error().message, ::testing::StartsWith("Tor exited before bootstrap: "));
}

// The fake Tor launched like the real one on free ports, answering for another
// process or another SOCKS listener.
class FakeTorIdentity : public ::testing::Test {
 protected:
  TempFolder temp{"identity"};
  TorStartOptions options = free_port_options();
  RuntimePaths paths{temp.path / TOR_NAME, temp.path / "pluggable_transports" / LYREBIRD_NAME};
  ScopedEnvironment progress{"TALVO_FAKE_TOR_PROGRESS", "100"};
  ScopedEnvironment socks{"TALVO_FAKE_TOR_SOCKS", "listen"};
  ScopedEnvironment exit_code{"TALVO_FAKE_TOR_EXIT", std::nullopt};
  std::optional<ScopedEnvironment> reported_pid, reported_socks;

  void SetUp() override {
    fs::copy_file(fake_tor_program(), paths.tor_exe);
    write_file(paths.lyrebird_exe, "", true);
  }

  void report(std::optional<std::string> pid, std::optional<std::string> socks_listeners) {
    reported_pid.reset();
    reported_socks.reset();
    reported_pid.emplace("TALVO_FAKE_TOR_REPORTED_PID", pid);
    reported_socks.emplace("TALVO_FAKE_TOR_REPORTED_SOCKS", socks_listeners);
  }

  // Launches the fake and waits; the result, the progress lines and Tor's id.
  std::tuple<talvo::Result<TorRuntime>, std::string, std::int64_t> run() {
    ::testing::internal::CaptureStdout();
    auto launched = launch_tor(paths, options.endpoints);
    if (!launched) {
      ::testing::internal::GetCapturedStdout();
      throw std::runtime_error(launched.error().message);
    }
    const std::int64_t pid = launched->process.id();
    auto result = wait_for_bootstrap(std::move(launched->process), launched->data_directory, options);
    std::stringstream stream(::testing::internal::GetCapturedStdout());
    std::string lines;
    for (std::string line; std::getline(stream, line);) {
      if (line.starts_with("TALVO Tor bootstrap") || line.starts_with("TOR ROUTE READY"))
        lines += line + "\n";
    }
    return {std::move(result), lines, pid};
  }
};

TEST_F(FakeTorIdentity, AnotherProcessIsRefused) {
  report("1", std::nullopt);
  auto [runtime, lines, pid] = run();
  ASSERT_FALSE(runtime.has_value()) << "a Tor of another process was taken";
  EXPECT_EQ(runtime.error().message, "the Tor control port " + options.endpoints.control_addr +
                                         " belongs to process 1, not to the Tor started here (process " +
                                         std::to_string(pid) + ")");
  EXPECT_EQ(lines, "TALVO Tor bootstrap detected: 100%\n");
  EXPECT_FALSE(process_exists(pid)) << "Tor is stopped";
}

TEST_F(FakeTorIdentity, SocksListenerElsewhereIsRefused) {
  // Each is not the configured address as one whole quoted entry.
  auto wrong = [](const std::string& socks) {
    const std::string port = socks.substr(10);
    return std::vector<std::string>{"\"127.0.0.1:1\"",
                                    "",
                                    "\"\"",
                                    socks,
                                    "\"" + socks + "0\"",
                                    "\"" + socks + " \"",
                                    "\"127.0.0.2:" + port + "\"",
                                    "\"" + socks + "\"x",
                                    "\"" + socks,
                                    "\"[::1]:" + port + "\""};
  };
  for (std::size_t i = 0; i < wrong("127.0.0.1:1").size(); ++i) {
    // New ports each time: an ended fake's listeners may stay open a moment (Wine).
    options.endpoints.socks_addr = "127.0.0.1:" + std::to_string(free_port());
    options.endpoints.control_addr = "127.0.0.1:" + std::to_string(free_port());
    const std::string listeners = wrong(options.endpoints.socks_addr)[i];
    report(std::nullopt, listeners);
    auto [runtime, lines, pid] = run();
    ASSERT_FALSE(runtime.has_value()) << "taken with SOCKS listeners " << listeners;
    EXPECT_EQ(runtime.error().message, "the Tor control port " + options.endpoints.control_addr +
                                           " does not list " + options.endpoints.socks_addr +
                                           " among its SOCKS listeners")
        << listeners;
    EXPECT_FALSE(process_exists(pid)) << "Tor is stopped";
  }
}

TEST_F(FakeTorIdentity, TheConfiguredListenerAmongOthersIsAccepted) {
  const std::string socks = options.endpoints.socks_addr;
  report(std::nullopt, "\"[::1]:" + socks.substr(10) + "\" \"" + socks + "\"");
  auto [runtime, lines, pid] = run();
  ASSERT_TRUE(runtime.has_value()) << runtime.error().message;
  EXPECT_EQ(lines, "TALVO Tor bootstrap detected: 100%\nTOR ROUTE READY via SNOWFLAKE: " + socks + "\n");
  EXPECT_EQ(runtime->process_id(), pid);
}

// A cookie from an earlier run is gone before Tor starts; here the fake exits
// at once, before writing one of its own.
TEST(LaunchTor, RemovesACookieLeftByAnEarlierRun) {
  TempFolder temp{"cookie"};
  RuntimePaths paths{temp.path / TOR_NAME, temp.path / "pluggable_transports" / LYREBIRD_NAME};
  fs::copy_file(fake_tor_program(), paths.tor_exe);
  write_file(paths.lyrebird_exe, "", true);
  const fs::path cookie = temp.path / "talvo_data" / "control_auth_cookie";
  write_file(cookie, random_bytes(32));
  ScopedEnvironment exit_code{"TALVO_FAKE_TOR_EXIT", "3"};
  TorEndpoints endpoints{.socks_addr = "127.0.0.1:" + std::to_string(free_port()),
                         .control_addr = "127.0.0.1:" + std::to_string(free_port())};
  ::testing::internal::CaptureStdout();
  auto launched = launch_tor(paths, endpoints);
  ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(launched.has_value()) << launched.error().message;
  auto status = launched->process.wait();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(platform::exit_status_text(*status), "exit code: 3");  // the fake did run
  EXPECT_FALSE(fs::exists(cookie));
}

TEST(LaunchTor, ACookieThatCannotBeRemovedStopsTheLaunch) {
  TempFolder temp{"cookie"};
  RuntimePaths paths{temp.path / TOR_NAME, temp.path / "pluggable_transports" / LYREBIRD_NAME};
  fs::copy_file(fake_tor_program(), paths.tor_exe);
  write_file(paths.lyrebird_exe, "", true);
  // A folder with something in it cannot be removed as a file.
  const fs::path cookie = temp.path / "talvo_data" / "control_auth_cookie";
  write_file(cookie / "inside", "x");
  ScopedEnvironment exit_code{"TALVO_FAKE_TOR_EXIT", "3"};
  ::testing::internal::CaptureStdout();
  auto launched = launch_tor(paths, {.socks_addr = "127.0.0.1:1", .control_addr = "127.0.0.1:2"});
  ::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(launched.has_value()) << "Tor was launched beside a cookie it did not write";
  EXPECT_THAT(launched.error().message, ::testing::StartsWith("cannot remove the old control cookie "));
  EXPECT_TRUE(fs::exists(cookie / "inside"));
}

}  // namespace
}  // namespace tor
