// A stand-in for the Tor program, for tests that need what an offline Tor
// cannot give (a bootstrap that completes) or a Tor that misbehaves on purpose.
//
// It takes Tor's command line, `fake_tor -f torrc`, in the folder that holds
// the configuration, and reads three lines of it: SocksPort, ControlPort and
// DataDirectory (relative paths against the working folder). It writes a fresh
// 32-byte control_auth_cookie into the data directory, then answers the control
// protocol byte for byte like Tor: AUTHENTICATE <cookie hex> (250 OK, or 515
// and close on a wrong cookie; any other command first gets 514 and a close),
// GETINFO status/bootstrap-phase, QUIT (250 closing connection, then close).
//
// Environment variables steer it:
//   TALVO_FAKE_TOR_PROGRESS  comma-separated readings, one per bootstrap-phase
//                            question, the last one repeated (default "100")
//   TALVO_FAKE_TOR_SOCKS     "listen" (default): accept and close connections
//                            on SocksPort; "none": no SOCKS listener;
//                            "microsocks": run a real SOCKS5 proxy (microsocks
//                            from PATH) on SocksPort, for end-to-end tests
//                            that send real traffic through the "Tor" route
//   TALVO_FAKE_TOR_EXIT      exit at once with this code, before listening
//
// Once it listens it writes its process id to fake_tor.pid in the data
// directory, for tests that check that it does not outlive its owner.
//
// Build target: talvo_fake_tor ($<TARGET_FILE:talvo_fake_tor> in CMake), a
// Windows program too. It is killed like Tor (SIGKILL, TerminateProcess); a
// microsocks it started dies with it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/process.h"
#include "platform/secure_random.h"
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
  if (config.control_addr.empty() || config.data_directory.empty()) die("torrc lacks ControlPort or DataDirectory");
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

std::string upper(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void send_text(TestSocket& socket, const std::string& text) { socket.send_all(text); }

// The platform layer ties the proxy to this program's life.
platform::Process start_microsocks(const std::string& address) {
  auto [host, port] = split_address(address);
  auto process = platform::start_process(
      {.program = TALVO_MICROSOCKS, .arguments = {"-i", host, "-p", std::to_string(port)}, .working_directory = {}});
  if (!process) die("cannot start microsocks: " + process.error().message);
  return std::move(*process);
}

class ControlSession {
 public:
  ControlSession(const std::string& cookie_hex, std::vector<int>& readings, std::size_t& next_reading)
      : cookie_hex_(cookie_hex), readings_(readings), next_reading_(next_reading) {}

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
  bool answer(TestSocket& fd, const std::string& line) {
    std::string command = upper(line.substr(0, line.find(' ')));
    std::string argument = line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
    if (command == "AUTHENTICATE") {
      if (upper(argument) != cookie_hex_) {
        send_text(fd, "515 Authentication failed: Authentication cookie did not match expected value.\r\n");
        return false;
      }
      authenticated_ = true;
      send_text(fd, "250 OK\r\n");
      return true;
    }
    if (command == "QUIT") {
      send_text(fd, "250 closing connection\r\n");
      return false;
    }
    if (!authenticated_) {
      send_text(fd, "514 Authentication required.\r\n");
      return false;
    }
    if (command == "GETINFO" && argument == "status/bootstrap-phase") {
      int progress = readings_[next_reading_ < readings_.size() ? next_reading_ : readings_.size() - 1];
      if (next_reading_ < readings_.size()) ++next_reading_;
      const char* tag = progress >= 100 ? "done" : "conn_done";
      const char* summary = progress >= 100 ? "Done" : "Connected to a relay";
      send_text(fd, "250-status/bootstrap-phase=NOTICE BOOTSTRAP PROGRESS=" + std::to_string(progress) +
                        " TAG=" + tag + " SUMMARY=\"" + summary + "\"\r\n250 OK\r\n");
      return true;
    }
    send_text(fd, "510 Unrecognized command \"" + line.substr(0, line.find(' ')) + "\"\r\n");
    return true;
  }

  const std::string& cookie_hex_;
  std::vector<int>& readings_;
  std::size_t& next_reading_;
  std::string buffer_;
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
  std::string cookie_hex = to_hex(cookie);

  std::string socks_mode = environment("TALVO_FAKE_TOR_SOCKS", "listen");
  std::optional<TestSocket> socks;
  std::optional<platform::Process> microsocks;
  if (socks_mode == "listen" && !config.socks_addr.empty()) socks = listen_on(config.socks_addr);
  if (socks_mode == "microsocks" && !config.socks_addr.empty()) microsocks = start_microsocks(config.socks_addr);
  TestSocket control = listen_on(config.control_addr);
  std::ofstream(config.data_directory + "/fake_tor.pid", std::ios::trunc) << platform::current_process_id() << "\n";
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
    auto ready = TestSocket::readable(watched, std::chrono::milliseconds(1000));
    for (std::size_t i = 0; i < watched.size(); ++i) {
      if (!ready[i]) continue;
      if (watched[i] == &control) {
        auto peer = control.accept(std::chrono::milliseconds(0));
        if (!peer) continue;
        client = std::move(*peer);  // one session at a time, the newest wins
        session.emplace(cookie_hex, readings, next_reading);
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
