// Replies of Tor's control listener to the bootstrap monitor. A loopback
// listener plays the control port: it reads the monitor's request and answers
// with the input, then closes. The monitor's reading (size limit, UTF-8 check)
// and the reply parser run exactly as against Tor; the progress found must be
// the one the parser finds in the reply alone.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

namespace {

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
      // The monitor writes its three commands at once, QUIT last.
      std::string request;
      char buffer[512];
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
      for (std::size_t sent = 0; sent < reply.size();) {
        const ssize_t n = ::send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::close(connection);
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
  // The monitor reads at most 64 KiB of a reply.
  if (size >= 64 * 1024) return 0;
  const auto expected = platform::is_valid_utf8(reply) ? tor::bootstrap_progress_from_reply(reply)
                                                        : std::nullopt;
  FUZZ_CHECK(progress == expected);
  return 0;
}
