// Bootstrap monitoring through Tor's control protocol.
#include "tor/bootstrap.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <thread>

#include "platform/file_io.h"
#include "platform/secure_random.h"
#include "platform/tcp.h"
#include "platform/utf8.h"
#include "tor/console.h"
#include "tor/control_auth.h"
#include "tor/launch.h"
#include "tor/runtime_location.h"

namespace tor {

namespace fs = std::filesystem;

namespace {

// Tor's answers are a few hundred bytes; anything far larger is not Tor and is
// not read to the end. The challenge answer is one line of 160 bytes.
constexpr std::size_t REPLY_SIZE_LIMIT = 64 * 1024;
constexpr std::size_t CHALLENGE_LINE_LIMIT = 1024;

// The cookie file's bytes, wiped when the buffer goes.
struct CookieBuffer {
  std::array<std::uint8_t, CONTROL_COOKIE_SIZE> bytes{};
  std::size_t size = 0;

  CookieBuffer() = default;
  CookieBuffer(const CookieBuffer&) = delete;
  CookieBuffer& operator=(const CookieBuffer&) = delete;
  ~CookieBuffer() { sodium_memzero(bytes.data(), bytes.size()); }
  std::span<const std::uint8_t> cookie() const { return std::span(bytes).first(size); }
};

// Tor writes its cookie whole (a temporary file renamed); anything but exactly
// 32 bytes is not a cookie yet.
bool read_cookie(const fs::path& data_directory, CookieBuffer& buffer) {
  auto read = platform::read_whole_file(data_directory / CONTROL_COOKIE_NAME, CONTROL_COOKIE_SIZE);
  if (!read) return false;
  const bool whole = read->size() == CONTROL_COOKIE_SIZE;
  if (whole) {
    std::copy(read->begin(), read->end(), buffer.bytes.begin());
    buffer.size = read->size();
  }
  // No copy of the cookie outlives the buffer.
  sodium_memzero(read->data(), read->size());
  return whole;
}

// Reads one control connection: every read waits at most its own limit, and
// the whole connection gives at most REPLY_SIZE_LIMIT bytes, so a listener
// that trickles bytes cannot hold a cycle longer than a silent one.
class ControlReader {
 public:
  explicit ControlReader(platform::TcpStream& stream) : stream_(stream) {}

  // The next line without its CR LF; or, when `max_size` bytes come without
  // one, those bytes. Nothing when the limit passes or the peer closes first.
  std::optional<std::string> line(milliseconds limit, std::size_t max_size) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const std::size_t end = buffer_.find("\r\n");
      if (end != std::string::npos && end <= max_size) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return line;
      }
      if (buffer_.size() >= max_size) return buffer_.substr(0, max_size);
      if (!read_more(deadline)) return std::nullopt;
    }
  }

  // Everything up to the peer's close, the limit or the size cap.
  std::string rest(milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (read_more(deadline)) {
    }
    return std::move(buffer_);
  }

 private:
  bool read_more(std::chrono::steady_clock::time_point deadline) {
    if (total_ >= REPLY_SIZE_LIMIT) return false;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    std::array<std::byte, 4096> chunk;
    const std::size_t room = std::min(chunk.size(), REPLY_SIZE_LIMIT - total_);
    auto got = stream_.read_some(std::span(chunk).first(room), left);
    if (!got || *got == 0) return false;
    buffer_.append(reinterpret_cast<const char*>(chunk.data()), *got);
    total_ += *got;
    return true;
  }

  platform::TcpStream& stream_;
  std::string buffer_;
  std::size_t total_ = 0;
};

std::string not_our_tor(const TorEndpoints& endpoints, std::string_view what) {
  return "the Tor control port " + endpoints.control_addr + " " + std::string(what);
}

std::unexpected<talvo::Error> exited_before_bootstrap(const platform::ExitStatus& status) {
  return talvo::fail(talvo::ErrorKind::io,
                     "Tor exited before bootstrap: " + platform::exit_status_text(status));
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

std::optional<ControlReading> control_reading_from_reply(std::string_view reply) {
  auto status = bootstrap_status_from_reply(reply);
  if (!status) return std::nullopt;
  ControlReading reading{.status = std::move(*status), .process_id = {}, .socks_listeners = {}};
  if (auto value = getinfo_value(reply, "process/pid")) reading.process_id = std::string(*value);
  if (auto value = getinfo_value(reply, "net/listeners/socks")) reading.socks_listeners = std::string(*value);
  return reading;
}

talvo::Result<std::optional<ControlReading>> query_control_reading(const fs::path& data_directory,
                                                                   const TorEndpoints& endpoints,
                                                                   const BootstrapTiming& timing) {
  CookieBuffer cookie;
  if (!read_cookie(data_directory, cookie)) return std::nullopt;
  auto connection = platform::tcp_connect(endpoints.control_addr, timing.control_connect);
  if (!connection) return std::nullopt;

  SafeCookieNonce client_nonce;
  platform::fill_secure_random(client_nonce);
  const std::string challenge = "AUTHCHALLENGE SAFECOOKIE " + hex_upper(client_nonce) + "\r\n";
  if (!connection->write_all(std::as_bytes(std::span(challenge)), timing.control_write)) return std::nullopt;
  ControlReader reader(*connection);
  // A listener that says nothing may be a Tor still starting: asked again next
  // cycle. One that answers, but not with the cookie's proof, is not our Tor.
  const auto line = reader.line(timing.control_read, CHALLENGE_LINE_LIMIT);
  if (!line) return std::nullopt;
  const auto answer = parse_authchallenge_reply(*line);
  if (!answer) {
    return talvo::fail(
        not_our_tor(endpoints, "did not answer the cookie challenge; it is not the Tor started here"));
  }
  if (!same_hash(answer->server_hash,
                 safecookie_server_hash(cookie.cookie(), client_nonce, answer->server_nonce))) {
    return talvo::fail(not_our_tor(
        endpoints, "failed the cookie challenge (wrong server hash); it is not the Tor started here"));
  }

  SafeCookieHash proof = safecookie_controller_hash(cookie.cookie(), client_nonce, answer->server_nonce);
  std::string request = "AUTHENTICATE " + hex_upper(proof) +
                        "\r\nGETINFO status/bootstrap-phase\r\nGETINFO process/pid\r\n"
                        "GETINFO net/listeners/socks\r\nQUIT\r\n";
  sodium_memzero(proof.data(), proof.size());
  const bool sent =
      connection->write_all(std::as_bytes(std::span(request)), timing.control_write).has_value();
  sodium_memzero(request.data(), request.size());
  if (!sent) return std::nullopt;

  std::string reply = reader.rest(timing.control_read);
  if (!platform::is_valid_utf8(reply)) return std::nullopt;
  return control_reading_from_reply(reply);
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
  auto reading = query_control_reading(data_directory, endpoints, timing);
  if (!reading || !*reading) return std::nullopt;
  return (*reading)->status;
}

namespace {

// The Tor that reported a complete bootstrap is the child started here and
// listens for SOCKS on the configured address.
talvo::Result<void> check_identity(const ControlReading& reading, std::int64_t child,
                                   const TorEndpoints& endpoints) {
  const auto pid = parse_process_id(*reading.process_id);
  if (!pid) return talvo::fail(not_our_tor(endpoints, "gave no valid process id"));
  if (*pid != child) {
    return talvo::fail(not_our_tor(endpoints, "belongs to process " + std::to_string(*pid) +
                                                  ", not to the Tor started here (process " +
                                                  std::to_string(child) + ")"));
  }
  const auto listeners = parse_listener_list(*reading.socks_listeners);
  if (!listeners ||
      std::find(listeners->begin(), listeners->end(), endpoints.socks_addr) == listeners->end()) {
    return talvo::fail(
        not_our_tor(endpoints, "does not list " + endpoints.socks_addr + " among its SOCKS listeners"));
  }
  return {};
}

}  // namespace

talvo::Result<TorRuntime> wait_for_bootstrap(platform::Process process, const fs::path& data_directory,
                                             const TorStartOptions& options) {
  const auto started = std::chrono::steady_clock::now();
  const BootstrapTiming& timing = options.timing;
  auto stop_with = [&process](talvo::Error error) -> talvo::Result<TorRuntime> {
    (void)process.terminate();
    (void)process.wait();
    return std::unexpected(std::move(error));
  };
  std::optional<std::uint8_t> last_progress;
  std::optional<BootstrapStatus> last_status;
  for (;;) {
    if (cancelled(options.watch)) {
      (void)process.terminate();
      (void)process.wait();
      return talvo::fail(talvo::ErrorKind::cancelled, std::string(BOOTSTRAP_CANCELLED));
    }
    if (std::chrono::steady_clock::now() - started >= timing.bootstrap_limit) {
      (void)process.terminate();
      (void)process.wait();
      return talvo::fail(talvo::ErrorKind::timeout,
                         "Snowflake did not complete bootstrap within " +
                             std::to_string(timing.bootstrap_limit.count()) +
                             " seconds (last ControlPort progress: " + progress_text(last_progress) + ")");
    }
    auto ended = process.try_wait();
    if (!ended) return std::unexpected(ended.error());  // the process is ended on release
    if (*ended) return exited_before_bootstrap(**ended);

    auto reading = query_control_reading(data_directory, options.endpoints, timing);
    if (!reading) return stop_with(std::move(reading.error()));
    if (*reading) {
      const ControlReading& answer = **reading;
      if (last_status != answer.status) {
        last_status = answer.status;
        if (options.watch.on_status) options.watch.on_status(answer.status);
      }
      const std::optional<std::uint8_t> progress = answer.status.progress;
      if (last_progress != progress) {
        print_line("TALVO Tor bootstrap detected: " + std::to_string(*progress) + "%");
        last_progress = progress;
      }
      // A reply cut off before the two values is asked again next cycle.
      if (*progress >= BOOTSTRAP_COMPLETE && answer.process_id && answer.socks_listeners) {
        // The child may have ended since the start of the cycle, its port
        // then free for anyone.
        ended = process.try_wait();
        if (!ended) return std::unexpected(ended.error());
        if (*ended) return exited_before_bootstrap(**ended);
        if (auto ours = check_identity(answer, process.id(), options.endpoints); !ours) {
          return stop_with(std::move(ours.error()));
        }
        if (platform::tcp_connect(options.endpoints.socks_addr, timing.final_socks_connect)) {
          print_line("TOR ROUTE READY via SNOWFLAKE: " + options.endpoints.socks_addr);
          return TorRuntime(std::move(process), options.endpoints.socks_addr);
        }
        return stop_with(talvo::Error{"Tor reached 100% but SOCKS port is not reachable"});
      }
    }
    pause_unless_cancelled(timing.cycle_pause, options.watch);
  }
}

talvo::Result<TorRuntime> start_tor_runtime(const TorStartOptions& options) {
  // Tor would fail to bind a taken address and exit, leaving the address to
  // whoever holds it: something already listening on either stops the start.
  for (const std::string& address : {options.endpoints.socks_addr, options.endpoints.control_addr}) {
    if (platform::tcp_connect(address, options.timing.port_precheck_connect)) {
      return talvo::fail(address + " is already in use; close the other Tor process first");
    }
  }
  auto paths = locate_tor_runtime(options.watch.cancelled);
  if (!paths) return std::unexpected(paths.error());
  if (cancelled(options.watch))
    return talvo::fail(talvo::ErrorKind::cancelled, std::string(BOOTSTRAP_CANCELLED));
  auto launched = launch_tor(*paths, options.endpoints);
  if (!launched) return std::unexpected(launched.error());
  return wait_for_bootstrap(std::move(launched->process), launched->data_directory, options);
}

}  // namespace tor
