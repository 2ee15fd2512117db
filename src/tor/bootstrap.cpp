// Bootstrap monitoring through Tor's control protocol.
#include "tor/bootstrap.h"

#include <array>
#include <cstdio>
#include <thread>

#include "platform/tcp.h"
#include "platform/utf8.h"
#include "tor/console.h"
#include "tor/launch.h"
#include "tor/runtime_location.h"

namespace tor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view COOKIE_FILE_NAME = "control_auth_cookie";
// Tor's cookie is 32 bytes and its answer a few hundred; anything far larger
// is not Tor and is not read to the end.
constexpr std::size_t COOKIE_SIZE_LIMIT = 4096;
constexpr std::size_t REPLY_SIZE_LIMIT = 64 * 1024;

std::optional<std::string> read_cookie(const fs::path& data_directory) {
  fs::path path = data_directory / COOKIE_FILE_NAME;
#ifdef _WIN32
  std::FILE* file = _wfopen(path.c_str(), L"rb");
#else
  std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
  if (file == nullptr) return std::nullopt;
  std::string cookie(COOKIE_SIZE_LIMIT + 1, '\0');
  std::size_t got = std::fread(cookie.data(), 1, cookie.size(), file);
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed || got > COOKIE_SIZE_LIMIT) return std::nullopt;
  cookie.resize(got);
  return cookie;
}

std::string control_request(std::string_view cookie) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string request = "AUTHENTICATE ";
  for (unsigned char byte : cookie) {
    request += digits[byte >> 4];
    request += digits[byte & 0xF];
  }
  request += "\r\nGETINFO status/bootstrap-phase\r\nQUIT\r\n";
  return request;
}

bool cancelled(const BootstrapWatch& watch) { return watch.cancelled && watch.cancelled(); }

// Sleeps `pause`, in short steps, unless the watch cancels first.
void pause_unless_cancelled(milliseconds pause, const BootstrapWatch& watch) {
  constexpr milliseconds step{50};
  const auto until = std::chrono::steady_clock::now() + pause;
  while (!cancelled(watch)) {
    const auto left = std::chrono::duration_cast<milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    std::this_thread::sleep_for(std::min(left, step));
  }
}

std::string progress_text(const std::optional<std::uint8_t>& progress) {
  return progress ? "Some(" + std::to_string(*progress) + ")" : std::string("None");
}

}  // namespace

TorRuntime::TorRuntime(platform::Process process, std::string socks_addr)
    : process_(std::move(process)), socks_addr_(std::move(socks_addr)) {}

TorRuntime& TorRuntime::operator=(TorRuntime&& other) noexcept {
  if (this != &other) {
    stop();
    process_ = std::move(other.process_);
    socks_addr_ = std::move(other.socks_addr_);
  }
  return *this;
}

TorRuntime::~TorRuntime() { stop(); }

void TorRuntime::stop() {
  if (!process_.valid()) return;
  (void)process_.terminate();
  (void)process_.wait();
  process_ = platform::Process();
}

std::optional<std::uint8_t> bootstrap_progress_from_reply(std::string_view reply) {
  if (reply.find("250 OK") == std::string_view::npos &&
      reply.find("250-status/bootstrap-phase") == std::string_view::npos) {
    return std::nullopt;
  }
  constexpr std::string_view key = "PROGRESS=";
  std::size_t start = reply.find(key);
  if (start == std::string_view::npos) return std::nullopt;
  unsigned value = 0;
  std::size_t digits = 0;
  for (std::size_t i = start + key.size(); i < reply.size() && reply[i] >= '0' && reply[i] <= '9'; ++i) {
    value = value * 10 + static_cast<unsigned>(reply[i] - '0');
    if (value > 255) return std::nullopt;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

std::optional<BootstrapStatus> bootstrap_status_from_reply(std::string_view reply) {
  auto progress = bootstrap_progress_from_reply(reply);
  if (!progress) return std::nullopt;
  BootstrapStatus status{.progress = *progress, .tag = {}};
  // The tag is the next " TAG=" word after the progress, kept only when it is one
  // word of the characters Tor uses in tags and not overly long.
  constexpr std::string_view key = " TAG=";
  const std::size_t key_at = reply.find(key, reply.find("PROGRESS="));
  if (key_at == std::string_view::npos) return status;
  std::size_t end = key_at + key.size();
  while (end < reply.size() && ((reply[end] >= 'a' && reply[end] <= 'z') ||
                                (reply[end] >= '0' && reply[end] <= '9') || reply[end] == '_')) {
    ++end;
  }
  const bool word_ends = end == reply.size() || reply[end] == ' ' || reply[end] == '\r' || reply[end] == '\n';
  const std::string_view tag = reply.substr(key_at + key.size(), end - key_at - key.size());
  if (word_ends && tag.size() <= BOOTSTRAP_TAG_LIMIT) status.tag = tag;
  return status;
}

std::optional<std::uint8_t> query_bootstrap_progress(const fs::path& data_directory,
                                                     const TorEndpoints& endpoints,
                                                     const BootstrapTiming& timing) {
  auto status = query_bootstrap_status(data_directory, endpoints, timing);
  if (!status) return std::nullopt;
  return status->progress;
}

std::optional<BootstrapStatus> query_bootstrap_status(const fs::path& data_directory,
                                                      const TorEndpoints& endpoints,
                                                      const BootstrapTiming& timing) {
  auto cookie = read_cookie(data_directory);
  if (!cookie) return std::nullopt;
  auto connection = platform::tcp_connect(endpoints.control_addr, timing.control_connect);
  if (!connection) return std::nullopt;
  std::string request = control_request(*cookie);
  if (!connection->write_all(std::as_bytes(std::span(request)), timing.control_write)) return std::nullopt;

  // The read limit bounds the whole reply, so a listener that trickles bytes
  // cannot hold the cycle longer than a silent one.
  std::string reply;
  std::array<std::byte, 4096> buffer;
  const auto deadline = std::chrono::steady_clock::now() + timing.control_read;
  while (reply.size() < REPLY_SIZE_LIMIT) {
    auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    auto got = connection->read_some(buffer, left);
    if (!got || *got == 0) break;
    reply.append(reinterpret_cast<const char*>(buffer.data()), *got);
  }
  if (!platform::is_valid_utf8(reply)) reply.clear();
  return bootstrap_status_from_reply(reply);
}

talvo::Result<TorRuntime> wait_for_bootstrap(platform::Process process, const fs::path& data_directory,
                                             const TorStartOptions& options) {
  const auto started = std::chrono::steady_clock::now();
  const BootstrapTiming& timing = options.timing;
  std::optional<std::uint8_t> last_progress;
  std::optional<BootstrapStatus> last_status;
  for (;;) {
    if (cancelled(options.watch)) {
      (void)process.terminate();
      (void)process.wait();
      return talvo::fail(std::string(BOOTSTRAP_CANCELLED));
    }
    if (std::chrono::steady_clock::now() - started >= timing.bootstrap_limit) {
      (void)process.terminate();
      (void)process.wait();
      return talvo::fail("Snowflake did not complete bootstrap within " +
                         std::to_string(timing.bootstrap_limit.count()) +
                         " seconds (last ControlPort progress: " + progress_text(last_progress) + ")");
    }
    auto ended = process.try_wait();
    if (!ended) return std::unexpected(ended.error());  // the process is ended on release
    if (*ended) return talvo::fail("Tor exited before bootstrap: " + platform::exit_status_text(**ended));

    if (auto status = query_bootstrap_status(data_directory, options.endpoints, timing)) {
      if (last_status != status) {
        last_status = status;
        if (options.watch.on_status) options.watch.on_status(*status);
      }
      const std::optional<std::uint8_t> progress = status->progress;
      if (last_progress != progress) {
        print_line("TALVO Tor bootstrap detected: " + std::to_string(*progress) + "%");
        last_progress = progress;
      }
      if (*progress >= BOOTSTRAP_COMPLETE) {
        if (platform::tcp_connect(options.endpoints.socks_addr, timing.final_socks_connect)) {
          print_line("TOR ROUTE READY via SNOWFLAKE: " + options.endpoints.socks_addr);
          return TorRuntime(std::move(process), options.endpoints.socks_addr);
        }
        (void)process.terminate();
        (void)process.wait();
        return talvo::fail("Tor reached 100% but SOCKS port is not reachable");
      }
    }
    pause_unless_cancelled(timing.cycle_pause, options.watch);
  }
}

talvo::Result<TorRuntime> start_tor_runtime(const TorStartOptions& options) {
  if (platform::tcp_connect(options.endpoints.socks_addr, options.timing.port_precheck_connect)) {
    return talvo::fail(options.endpoints.socks_addr + " is already in use; close the other Tor process first");
  }
  auto paths = locate_tor_runtime();
  if (!paths) return std::unexpected(paths.error());
  if (cancelled(options.watch)) return talvo::fail(std::string(BOOTSTRAP_CANCELLED));
  auto launched = launch_tor(*paths, options.endpoints);
  if (!launched) return std::unexpected(launched.error());
  return wait_for_bootstrap(std::move(launched->process), launched->data_directory, options);
}

}  // namespace tor
