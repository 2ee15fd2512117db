// A stand-in for the Tor program, for tests that need what an offline Tor
// cannot give (a bootstrap that completes) or a Tor that misbehaves on purpose.
//
// It takes Tor's command line, `fake_tor -f torrc`, in the folder that holds
// the configuration, and reads three lines of it: SocksPort, ControlPort and
// DataDirectory (relative paths against the working folder). It writes a fresh
// 32-byte control_auth_cookie into the data directory, then answers the control
// protocol byte for byte like Tor:
//   AUTHCHALLENGE SAFECOOKIE <client nonce hex>
//       250 AUTHCHALLENGE SERVERHASH=<64 hex> SERVERNONCE=<64 hex>, the hash an
//       HMAC-SHA256 over cookie | client nonce | server nonce; 513 and a close
//       for another method or a nonce that is not hex, 512 and a close for a
//       wrong number of arguments, 514 and a close for a second challenge
//   AUTHENTICATE <hex>
//       after a challenge the controller's HMAC, else the cookie itself: 250 OK,
//       or 515 and a close on a wrong value or length
//   GETINFO <keys>  status/bootstrap-phase, process/pid, net/listeners/socks
//       (a quoted address); 552 for an unknown key
//   QUIT            250 closing connection, then close
// Any other command before authentication gets 514 and a close.
//
// Environment variables steer it:
//   TALVO_FAKE_TOR_PROGRESS  comma-separated readings, one per bootstrap-phase
//                            question, the last one repeated (default "100")
//   TALVO_FAKE_TOR_SOCKS     "listen" (default): accept and close connections
//                            on SocksPort; "none": no SOCKS listener (still
//                            reported as one, like a Tor whose listener cannot
//                            be reached); "microsocks": run a real SOCKS5 proxy
//                            (microsocks from PATH) on SocksPort, for
//                            end-to-end tests that send real traffic through
//                            the "Tor" route
//   TALVO_FAKE_TOR_EXIT      exit at once with this code, before listening
//   TALVO_FAKE_TOR_REPORTED_PID    the answer to process/pid instead of its own
//                                  id: a Tor that is not the process started
//   TALVO_FAKE_TOR_REPORTED_SOCKS  the answer to net/listeners/socks, as it
//                                  follows "=", instead of "<SocksPort>"
//
// Once it listens it writes its process id to fake_tor.pid in the data
// directory, for tests that check that it does not outlive its owner.
//
// Build target: talvo_fake_tor ($<TARGET_FILE:talvo_fake_tor> in CMake), a
// Windows program too. It is killed like Tor (SIGKILL, TerminateProcess); a
// microsocks it started dies with it.
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/environment.h"
#include "platform/file_io.h"
#include "platform/process.h"
#include "platform/secure_random.h"
#include "platform/tcp.h"
#include "test_socket.h"

namespace {

using talvo::test::TestSocket;

struct Config {
  std::string socks_addr;
  std::string control_addr;
  std::string data_directory;
};

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "fake_tor: %s\n", message.c_str());
  std::exit(2);
}

std::string environment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : fallback;
}

Config read_config(const std::string& path) {
  std::ifstream file(path);
  if (!file) die("cannot read " + path);
  Config config;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream words(line);
    std::string key, value;
    words >> key >> value;
    if (key == "SocksPort") config.socks_addr = value;
    if (key == "ControlPort") config.control_addr = value;
    if (key == "DataDirectory") config.data_directory = value;
  }
  if (config.control_addr.empty() || config.data_directory.empty())
    die("torrc lacks ControlPort or DataDirectory");
  return config;
}

std::pair<std::string, int> split_address(const std::string& address) {
  auto colon = address.rfind(':');
  if (colon == std::string::npos) return {"127.0.0.1", std::atoi(address.c_str())};
  return {address.substr(0, colon), std::atoi(address.c_str() + colon + 1)};
}

// Tor listens on loopback only, and so does the fake.
TestSocket listen_on(const std::string& address) {
  auto [host, port] = split_address(address);
  std::optional<TestSocket> listener;
  if (host == "127.0.0.1") listener = TestSocket::listen(port);
  if (!listener) die("cannot listen on " + address);
  return std::move(*listener);
}

std::string to_hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char b : bytes) {
    hex += digits[b >> 4];
    hex += digits[b & 0xF];
  }
  return hex;
}

// Both cases, an even number of digits; nothing otherwise (Tor's base16_decode).
std::optional<std::string> from_hex(const std::string& text) {
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = digit(text[i]), low = digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

std::string hmac_sha256(std::string_view key, const std::string& message) {
  unsigned char out[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()),
                                message.size());
  crypto_auth_hmacsha256_final(&state, out);
  return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> list;
  for (std::string word; stream >> word;) list.push_back(word);
  return list;
}

std::string upper(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void send_text(TestSocket& socket, const std::string& text) { socket.send_all(text); }

// The platform layer ties the proxy to this program's life.
platform::Process start_microsocks(const std::string& address) {
  auto [host, port] = split_address(address);
  auto process = platform::start_process({.program = TALVO_MICROSOCKS,
                                          .arguments = {"-i", host, "-p", std::to_string(port)},
                                          .working_directory = {}});
  if (!process) die("cannot start microsocks: " + process.error().message);
  // Like Tor, whose SOCKS listener is open before it reports any progress, the
  // proxy answers before the control port does: on a busy machine microsocks
  // can take a while to start listening.
  const auto endpoint = platform::parse_ipv4_endpoint(address);
  if (!endpoint) die("bad SocksPort " + address);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!platform::tcp_connect(*endpoint, std::chrono::milliseconds(1000))) {
    if (std::chrono::steady_clock::now() > deadline) die("microsocks does not listen on " + address);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::move(*process);
}

// What the fake says about itself: its cookie, and its answers to
// process/pid and net/listeners/socks.
struct Identity {
  std::string cookie;
  std::string process_id;
  std::string socks_listeners;
};

class ControlSession {
 public:
  ControlSession(const Identity& identity, std::vector<int>& readings, std::size_t& next_reading)
      : identity_(identity), readings_(readings), next_reading_(next_reading) {}

  // Handles the bytes received; false when the connection is to be closed.
  bool receive(TestSocket& fd, const std::string& bytes) {
    buffer_ += bytes;
    for (;;) {
      auto end = buffer_.find("\r\n");
      if (end == std::string::npos) return true;
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 2);
      if (!answer(fd, line)) return false;
    }
  }

 private:
  static constexpr std::string_view SERVER_KEY = "Tor safe cookie authentication server-to-controller hash";
  static constexpr std::string_view CONTROLLER_KEY =
      "Tor safe cookie authentication controller-to-server hash";

  bool answer(TestSocket& fd, const std::string& line) {
    std::string command = upper(line.substr(0, line.find(' ')));
    std::string argument = line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
    if (command == "AUTHCHALLENGE" && !authenticated_ && safecookie_hash_.empty())
      return challenge(fd, argument);
    if (command == "AUTHENTICATE") return authenticate(fd, argument);
    if (command == "QUIT") {
      send_text(fd, "250 closing connection\r\n");
      return false;
    }
    if (!authenticated_) {
      send_text(fd, "514 Authentication required.\r\n");
      return false;
    }
    if (command == "GETINFO") {
      getinfo(fd, words(argument));
      return true;
    }
    send_text(fd, "510 Unrecognized command \"" + line.substr(0, line.find(' ')) + "\"\r\n");
    return true;
  }

  bool challenge(TestSocket& fd, const std::string& argument) {
    const auto args = words(argument);
    if (!args.empty() && upper(args[0]) != "SAFECOOKIE") {
      send_text(fd, "513 AUTHCHALLENGE only supports SAFECOOKIE authentication\r\n");
      return false;
    }
    if (args.size() != 2) {
      send_text(fd, args.empty() ? "512 Bad arguments to AUTHCHALLENGE: Need at least 1 argument(s)\r\n"
                                 : "512 Wrong number of arguments for AUTHCHALLENGE\r\n");
      return false;
    }
    const auto client_nonce = from_hex(args[1]);
    if (!client_nonce) {
      send_text(fd, "513 Invalid base16 client nonce\r\n");
      return false;
    }
    std::string server_nonce(32, '\0');
    platform::fill_secure_random(
        std::span(reinterpret_cast<std::uint8_t*>(server_nonce.data()), server_nonce.size()));
    const std::string material = identity_.cookie + *client_nonce + server_nonce;
    safecookie_hash_ = hmac_sha256(CONTROLLER_KEY, material);
    send_text(fd, "250 AUTHCHALLENGE SERVERHASH=" + to_hex(hmac_sha256(SERVER_KEY, material)) +
                      " SERVERNONCE=" + to_hex(server_nonce) + "\r\n");
    return true;
  }

  bool authenticate(TestSocket& fd, const std::string& argument) {
    const auto given = from_hex(argument);
    const std::string& expected = safecookie_hash_.empty() ? identity_.cookie : safecookie_hash_;
    const char* wrong_length = safecookie_hash_.empty() ? "Wrong length on authentication cookie."
                                                        : "Wrong length for safe cookie response.";
    const char* wrong_value = safecookie_hash_.empty() ? "Authentication cookie did not match expected value."
                                                       : "Safe cookie response did not match expected value.";
    if (!given || given->size() != expected.size()) {
      send_text(fd, std::string("515 Authentication failed: ") + wrong_length + "\r\n");
      return false;
    }
    if (*given != expected) {
      send_text(fd, std::string("515 Authentication failed: ") + wrong_value + "\r\n");
      return false;
    }
    authenticated_ = true;
    send_text(fd, "250 OK\r\n");
    return true;
  }

  // All keys answered, or the first unknown one named and none answered.
  void getinfo(TestSocket& fd, const std::vector<std::string>& keys) {
    for (const auto& key : keys) {
      if (key != "status/bootstrap-phase" && key != "process/pid" && key != "net/listeners/socks") {
        send_text(fd, "552 Unrecognized key \"" + key + "\"\r\n");
        return;
      }
    }
    std::string reply;
    for (const auto& key : keys) {
      if (key == "status/bootstrap-phase") {
        int progress = readings_[next_reading_ < readings_.size() ? next_reading_ : readings_.size() - 1];
        if (next_reading_ < readings_.size()) ++next_reading_;
        const char* tag = progress >= 100 ? "done" : "conn_done";
        const char* summary = progress >= 100 ? "Done" : "Connected to a relay";
        reply += "250-status/bootstrap-phase=NOTICE BOOTSTRAP PROGRESS=" + std::to_string(progress) +
                 " TAG=" + tag + " SUMMARY=\"" + summary + "\"\r\n";
      } else if (key == "process/pid") {
        reply += "250-process/pid=" + identity_.process_id + "\r\n";
      } else {
        reply += "250-net/listeners/socks=" + identity_.socks_listeners + "\r\n";
      }
    }
    send_text(fd, reply + "250 OK\r\n");
  }

  const Identity& identity_;
  std::vector<int>& readings_;
  std::size_t& next_reading_;
  std::string buffer_;
  std::string safecookie_hash_;  // the controller's expected answer, once challenged
  bool authenticated_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "-f") die("usage: fake_tor -f torrc");
  std::string exit_code = environment("TALVO_FAKE_TOR_EXIT", "");
  if (!exit_code.empty()) return std::atoi(exit_code.c_str());

  Config config = read_config(argv[2]);
  std::vector<int> readings;
  {
    std::istringstream list(environment("TALVO_FAKE_TOR_PROGRESS", "100"));
    for (std::string item; std::getline(list, item, ',');) readings.push_back(std::atoi(item.c_str()));
    if (readings.empty()) readings.push_back(100);
  }

  std::filesystem::create_directories(config.data_directory);
  std::string cookie(32, '\0');
  {
    std::uint8_t bytes[32];
    platform::fill_secure_random(bytes);
    cookie.assign(reinterpret_cast<const char*>(bytes), sizeof bytes);
    std::string path = config.data_directory + "/control_auth_cookie";
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(cookie.data(), static_cast<std::streamsize>(cookie.size()));
  }
  // Read through the platform layer, which sees an empty value on Windows too.
  Identity identity{
      .cookie = cookie,
      .process_id = platform::environment_text("TALVO_FAKE_TOR_REPORTED_PID")
                        .value_or(std::to_string(platform::current_process_id())),
      .socks_listeners = platform::environment_text("TALVO_FAKE_TOR_REPORTED_SOCKS")
                             .value_or(config.socks_addr.empty() ? "" : "\"" + config.socks_addr + "\"")};

  std::string socks_mode = environment("TALVO_FAKE_TOR_SOCKS", "listen");
  std::optional<TestSocket> socks;
  std::optional<platform::Process> microsocks;
  if (socks_mode == "listen" && !config.socks_addr.empty()) socks = listen_on(config.socks_addr);
  if (socks_mode == "microsocks" && !config.socks_addr.empty())
    microsocks = start_microsocks(config.socks_addr);
  TestSocket control = listen_on(config.control_addr);
  std::ofstream(config.data_directory + "/fake_tor.pid", std::ios::trunc)
      << platform::current_process_id() << "\n";
  std::printf("fake_tor: control %s, socks %s (%s)\n", config.control_addr.c_str(), config.socks_addr.c_str(),
              socks_mode.c_str());
  std::fflush(stdout);

  std::size_t next_reading = 0;
  std::optional<TestSocket> client;
  std::optional<ControlSession> session;
  for (;;) {
    std::vector<TestSocket*> watched{&control};
    if (socks) watched.push_back(&*socks);
    if (client) watched.push_back(&*client);
    // Polled without waiting inside the system: Wine's server keeps a socket,
    // listening, after a job kills a process that was waiting on it.
    auto ready = TestSocket::readable(watched, std::chrono::milliseconds(0));
    if (std::find(ready.begin(), ready.end(), true) == ready.end()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    for (std::size_t i = 0; i < watched.size(); ++i) {
      if (!ready[i]) continue;
      if (watched[i] == &control) {
        auto peer = control.accept(std::chrono::milliseconds(0));
        if (!peer) continue;
        client = std::move(*peer);  // one session at a time, the newest wins
        session.emplace(identity, readings, next_reading);
        break;  // `watched` may point at the replaced connection
      }
      if (socks && watched[i] == &*socks) {
        socks->accept(std::chrono::milliseconds(0));  // accepted and closed at once
      } else if (client && watched[i] == &*client) {
        std::string got = client->receive(std::chrono::milliseconds(0));
        if (got.empty() || !session->receive(*client, got)) client.reset();
      }
    }
  }
}
