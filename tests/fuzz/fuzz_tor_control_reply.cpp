// Replies of Tor's control listener to the bootstrap monitor. A loopback
// listener plays the control port: it passes the cookie challenge as Tor would
// (it knows the cookie), reads the rest of the monitor's request and answers
// it with the input, then closes. The monitor's reading (size limit, UTF-8
// check) and the reply parser run exactly as against Tor; the progress found
// must be the one the parser finds in the reply alone.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "fuzz_check.h"
#include "platform/utf8.h"
#include "tor/bootstrap.h"
#include "tor/control_auth.h"

namespace {

const std::array<std::uint8_t, 32> COOKIE = [] {
  std::array<std::uint8_t, 32> cookie{};
  cookie.fill(0x5a);
  return cookie;
}();

class ControlListener {
 public:
  ControlListener() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    FUZZ_CHECK(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    FUZZ_CHECK(::listen(listener_, 4) == 0);
    FUZZ_CHECK(::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0);
    address_ = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    std::thread([this] { serve(); }).detach();
  }

  const std::string& address() const { return address_; }

  void set_reply(std::string_view reply) {
    std::lock_guard lock(mutex_);
    reply_.assign(reply);
  }

 private:
  void serve() {
    for (;;) {
      const int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) continue;
      // First the cookie challenge, answered as Tor answers it; then the
      // monitor writes its other commands at once, QUIT last.
      std::string request;
      char buffer[512];
      while (request.find("\r\n") == std::string::npos && request.size() < 65536) {
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
      const std::string_view prefix = "AUTHCHALLENGE SAFECOOKIE ";
      if (request.rfind(prefix, 0) != 0 || request.size() < prefix.size() + 64) {
        ::close(connection);
        continue;
      }
      tor::SafeCookieNonce client_nonce{};
      for (std::size_t i = 0; i < client_nonce.size(); ++i) {
        client_nonce[i] =
            static_cast<std::uint8_t>(std::stoul(request.substr(prefix.size() + 2 * i, 2), nullptr, 16));
      }
      request.erase(0, request.find("\r\n") + 2);
      const tor::SafeCookieNonce server_nonce{};
      const std::string challenge =
          "250 AUTHCHALLENGE SERVERHASH=" +
          tor::hex_upper(tor::safecookie_server_hash(COOKIE, client_nonce, server_nonce)) +
          " SERVERNONCE=" + tor::hex_upper(server_nonce) + "\r\n";
      send_all(connection, challenge);
      while (request.find("QUIT\r\n") == std::string::npos && request.size() < 65536) {
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
      std::string reply;
      {
        std::lock_guard lock(mutex_);
        reply = reply_;
      }
      send_all(connection, reply);
      ::close(connection);
    }
  }

  static void send_all(int connection, std::string_view bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
      const ssize_t n = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
  }

  int listener_ = -1;
  std::string address_;
  std::mutex mutex_;
  std::string reply_;
};

struct Setup {
  Setup() {
    char pattern[] = "/tmp/talvo-fuzz-tor-XXXXXX";
    FUZZ_CHECK(::mkdtemp(pattern) != nullptr);
    data_directory = pattern;
    std::ofstream(data_directory / "control_auth_cookie", std::ios::binary) << std::string(32, '\x5a');
    endpoints.control_addr = listener.address();
  }
  ~Setup() {
    std::error_code ignored;
    std::filesystem::remove_all(data_directory, ignored);
  }
  ControlListener listener;
  std::filesystem::path data_directory;
  tor::TorEndpoints endpoints;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup setup;
  const std::string_view reply = fuzz::as_text(data, size);
  setup.listener.set_reply(reply);
  const auto progress = tor::query_bootstrap_progress(setup.data_directory, setup.endpoints);
  // The monitor reads at most 64 KiB of a connection, the challenge's answer
  // included.
  if (size >= 60 * 1024) return 0;
  std::optional<std::uint8_t> expected;
  if (platform::is_valid_utf8(reply)) {
    if (const auto reading = tor::control_reading_from_reply(reply)) expected = reading->status.progress;
  }
  FUZZ_CHECK(progress == expected);
  return 0;
}
