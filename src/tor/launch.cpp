// Configuration and launch of the Tor process.
#include "tor/launch.h"

#include "platform/canonical_path.h"
#include "platform/path_text.h"
#include "platform/system_error.h"
#include "tor/console.h"
#include "tor/control_auth.h"
#include "tor/runtime_names.h"

namespace tor {

namespace fs = std::filesystem;

talvo::Result<LaunchedTor> launch_tor(const RuntimePaths& paths, const TorEndpoints& endpoints) {
  print_line("Embedded TOR transport: clean standalone SNOWFLAKE");
  fs::path folder = paths.tor_exe.parent_path();
  print_line("Tor runtime: " + (folder.empty() ? std::string(".") : platform::display_text(folder)));
  if (folder.empty()) return talvo::fail(std::string(TOR_PROGRAM_NAME) + " has no parent directory");

  fs::path data_directory = folder / DATA_DIRECTORY_NAME;
  std::error_code error;
  fs::create_directories(data_directory, error);
  if (error) return talvo::fail(platform::system_error_text(error));

  fs::path expected_transport = folder / "pluggable_transports" / LYREBIRD_PROGRAM_NAME;
  if (!fs::is_regular_file(expected_transport, error)) {
    return talvo::fail(std::string(LYREBIRD_PROGRAM_NAME) +
                       " is not at the expected runtime path: " + platform::display_text(expected_transport));
  }
  // The transport found by the search must be the very file the
  // configuration's relative path leads to.
  auto found = platform::canonical_path(paths.lyrebird_exe);
  auto expected = platform::canonical_path(expected_transport);
  if (found.has_value() != expected.has_value() || (found && *found != *expected)) {
    return talvo::fail("unexpected " + std::string(LYREBIRD_PROGRAM_NAME) +
                       " location in embedded Tor runtime");
  }

  // A cookie left by an earlier run would let the wallet talk to whoever holds
  // the control port before this Tor writes its own: only a cookie written by
  // the Tor started now may be found.
  fs::path old_cookie = data_directory / CONTROL_COOKIE_NAME;
  fs::remove(old_cookie, error);
  if (error) {
    return talvo::fail("cannot remove the old control cookie " + platform::display_text(old_cookie) + ": " +
                       platform::system_error_text(error));
  }

  fs::path torrc = folder / TORRC_NAME;
  auto written = write_torrc(torrc, endpoints);
  if (!written) return std::unexpected(written.error());

  print_line("Trying clean standalone Tor + Snowflake...");
  print_line("Tor binary: " + platform::display_text(paths.tor_exe));
  print_line("Lyrebird:   " + platform::display_text(paths.lyrebird_exe));
  print_line("torrc:      " + platform::display_text(torrc));
  print_line("SOCKS:      " + endpoints.socks_addr);
  print_line("Control:    " + endpoints.control_addr);
  print_line("Fail-closed: DIRECT fallback is disabled.");

  auto process = platform::start_process(
      {.program = paths.tor_exe, .arguments = {"-f", std::string(TORRC_NAME)}, .working_directory = folder});
  if (!process) return std::unexpected(process.error());
  return LaunchedTor{std::move(*process), std::move(data_directory)};
}

}  // namespace tor
