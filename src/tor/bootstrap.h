// Getting a Tor route: refuse busy SOCKS or control addresses, locate and
// launch Tor, then poll its control listener until it reports a complete
// bootstrap and its SOCKS listener answers. The result owns the Tor process.
//
// Only the Tor started here may answer: each poll authenticates with
// SAFECOOKIE, where the listener proves it knows the cookie before anything
// made from the cookie is sent, and a complete bootstrap counts only from the
// child process itself, still running, with the configured SOCKS listener.
//
// Nothing here falls back to a direct connection: every failure is returned.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"
#include "platform/result.h"
#include "tor/torrc.h"

namespace tor {

using std::chrono::milliseconds;
using std::chrono::seconds;

struct BootstrapTiming {
  milliseconds port_precheck_connect{250};
  milliseconds control_connect{500};
  milliseconds control_read{1000};
  milliseconds control_write{1000};
  milliseconds cycle_pause{500};
  seconds bootstrap_limit{180};
  milliseconds final_socks_connect{3000};
};

inline constexpr unsigned BOOTSTRAP_COMPLETE = 100;

// One reading of the control listener: the progress number and Tor's name
// for the phase it is in ("conn_done", "handshake_done", ...; empty when the
// reply names none that is plain lower-case letters, digits and '_').
struct BootstrapStatus {
  std::uint8_t progress = 0;
  std::string tag;

  bool operator==(const BootstrapStatus&) const = default;
};

// Longest phase tag kept; Tor's own are under 30 characters.
inline constexpr std::size_t BOOTSTRAP_TAG_LIMIT = 40;

// What the caller of a start may watch and steer: `on_status` is called on
// the starting thread with every reading that differs from the one before;
// `cancelled`, asked before each step and every few dozen milliseconds of a
// pause, ends the start (Tor terminated) with BOOTSTRAP_CANCELLED once it
// answers true.
struct BootstrapWatch {
  std::function<void(const BootstrapStatus&)> on_status;
  std::function<bool()> cancelled;
};

inline constexpr std::string_view BOOTSTRAP_CANCELLED = "cancelled";

struct TorStartOptions {
  TorEndpoints endpoints;
  BootstrapTiming timing;
  BootstrapWatch watch;
};

// A running Tor client. Destroying it terminates Tor and waits for its end.
class TorRuntime {
 public:
  TorRuntime(platform::Process process, std::string socks_addr);
  TorRuntime(TorRuntime&&) noexcept = default;
  TorRuntime& operator=(TorRuntime&& other) noexcept;
  TorRuntime(const TorRuntime&) = delete;
  TorRuntime& operator=(const TorRuntime&) = delete;
  ~TorRuntime();

  // The SOCKS5 proxy address for the chain backends.
  const std::string& socks_addr() const { return socks_addr_; }
  std::int64_t process_id() const { return process_.id(); }

 private:
  void stop();

  platform::Process process_;
  std::string socks_addr_;
};

// The progress number of a control reply, when the reply holds "250 OK" or
// "250-status/bootstrap-phase" and "PROGRESS=" is followed by 0 to 255.
std::optional<std::uint8_t> bootstrap_progress_from_reply(std::string_view reply);

// The progress as above, with the phase tag that follows it as " TAG=".
std::optional<BootstrapStatus> bootstrap_status_from_reply(std::string_view reply);

// One answer of an authenticated control listener: the bootstrap reading and
// the raw values Tor gave for process/pid and net/listeners/socks (nothing when
// a value is missing or its line was cut off).
struct ControlReading {
  BootstrapStatus status;
  std::optional<std::string> process_id;
  std::optional<std::string> socks_listeners;
};

// The reading in what Tor sends after AUTHENTICATE, up to QUIT: the bootstrap
// progress as bootstrap_status_from_reply finds it, and the two values.
std::optional<ControlReading> control_reading_from_reply(std::string_view reply);

// One exchange with the control listener: AUTHCHALLENGE SAFECOOKIE; then, only
// when the server hash proves the listener knows the cookie, AUTHENTICATE, the
// questions for the bootstrap phase, process/pid and net/listeners/socks, QUIT.
// Nothing while there is no answer yet (no cookie, nobody listening, a reply
// incomplete within the time limit, no progress in it). Fails when the
// listener answers the challenge, but not as the Tor that wrote the cookie.
talvo::Result<std::optional<ControlReading>> query_control_reading(
    const std::filesystem::path& data_directory, const TorEndpoints& endpoints = {},
    const BootstrapTiming& timing = {});

// The same exchange, giving only the progress; any problem, a refusal
// included, gives nothing.
std::optional<std::uint8_t> query_bootstrap_progress(const std::filesystem::path& data_directory,
                                                     const TorEndpoints& endpoints = {},
                                                     const BootstrapTiming& timing = {});

// The same, giving the phase tag with the progress.
std::optional<BootstrapStatus> query_bootstrap_status(const std::filesystem::path& data_directory,
                                                      const TorEndpoints& endpoints = {},
                                                      const BootstrapTiming& timing = {});

// Polls until complete (the process moves into the result), Tor ends, the
// control listener is refused, or the time limit passes (Tor is terminated).
// Complete means: 100 % from a listener that passed the cookie challenge, the
// child still running, process/pid its id, the configured SOCKS address among
// its SOCKS listeners, and that address accepting a connection.
talvo::Result<TorRuntime> wait_for_bootstrap(platform::Process process,
                                             const std::filesystem::path& data_directory,
                                             const TorStartOptions& options = {});

// Pre-check (neither address may have a listener yet), locate_tor_runtime,
// launch_tor, wait_for_bootstrap.
talvo::Result<TorRuntime> start_tor_runtime(const TorStartOptions& options = {});

}  // namespace tor
