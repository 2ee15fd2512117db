// Bootstrap monitoring: reply parsing, the poll cycles against the fake Tor,
// the port pre-check, and the TorRuntime handle. The control exchange itself
// and the refusals of a listener that is not our Tor: control_guard_test.cpp.
#include "tor/bootstrap.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "tor/launch.h"
#include "tor_test_support.h"

namespace tor {
namespace {

using namespace tor_test;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

// Checks the bootstrap code from the inside out: first the pure reply parsers with tables of
// replies, then wait_for_bootstrap, then start_tor_runtime with its fixed ports. The fixture
// copies the fake Tor into a temporary folder, steers it through environment variables, launches
// it with launch_tor and hands the process to wait_for_bootstrap, which yields a TorRuntime or an
// error. Tests that need no fake use a sleeping child or a plain listener instead. Many of them
// also look up the process id afterwards, since a failed wait must leave no Tor running. The
// StartTorRuntime tests need ports 9250 and 9251 of the machine to themselves.
TEST(BootstrapReply, ProgressIsTakenOnlyFromAProperReply) {
  struct Case {
    const char* name;
    std::string reply;
    std::optional<int> progress;
  };
  const Case cases[] = {
      {"tor's answer",
       "250 OK\r\n250-status/bootstrap-phase=NOTICE BOOTSTRAP PROGRESS=10 TAG=conn_done SUMMARY=\"Connected "
       "to a "
       "relay\"\r\n250 OK\r\n250 closing connection\r\n",
       10},
      {"done", "250-status/bootstrap-phase=NOTICE BOOTSTRAP PROGRESS=100 TAG=done SUMMARY=\"Done\"\r\n", 100},
      {"only 250 OK marker", "250 OK\r\nPROGRESS=42", 42},
      {"warning form", "250-status/bootstrap-phase=WARN BOOTSTRAP PROGRESS=5 TAG=conn WARNING=\"x\"\r\n", 5},
      {"no marker", "PROGRESS=50\r\n", std::nullopt},
      {"wrong marker case", "250 ok\r\nPROGRESS=50", std::nullopt},
      {"authentication refused", "515 Authentication failed: wrong\r\n", std::nullopt},
      {"no PROGRESS", "250 OK\r\n250 closing connection\r\n", std::nullopt},
      {"non-digit after PROGRESS=", "250 OK\r\nPROGRESS=x50", std::nullopt},
      {"empty after PROGRESS=", "250 OK\r\nPROGRESS=", std::nullopt},
      {"300 is out of range", "250 OK\r\nPROGRESS=300", std::nullopt},
      {"255 is the largest", "250 OK\r\nPROGRESS=255", 255},
      {"256 is out of range", "250 OK\r\nPROGRESS=256", std::nullopt},
      {"leading zeros", "250 OK\r\nPROGRESS=007 TAG", 7},
      {"very long number", "250 OK\r\nPROGRESS=99999999999999999999", std::nullopt},
      {"only the first PROGRESS= counts", "250 OK\r\nPROGRESS=x PROGRESS=20", std::nullopt},
      {"cut off after the digits", "250-status/bootstrap-phase=NOTICE BOOTSTRAP PROGRESS=85", 85},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    auto progress = bootstrap_progress_from_reply(c.reply);
    // Converted to optional<int> to match the table. EXPECT lets the remaining rows run after a
    // failure, and the name tells which row it was.
    EXPECT_EQ(progress ? std::optional<int>(*progress) : std::nullopt, c.progress) << c.name;
  }
}

// The tag is an extra: a missing, misplaced, malformed or overlong one leaves an empty tag, and
// the progress still counts. Without a valid progress there is no status, whatever the tag says.
TEST(BootstrapReply, PhaseTagFollowsTheProgress) {
  struct Case {
    const char* name;
    std::string reply;
    std::optional<BootstrapStatus> status;
  };
  // One character over the limit, the shortest tag that must be dropped for its length.
  const std::string long_tag(BOOTSTRAP_TAG_LIMIT + 1, 'a');
  const Case cases[] = {
      {"tor's answer",
       "250-status/bootstrap-phase=NOTICE BOOTSTRAP PROGRESS=10 TAG=conn_done SUMMARY=\"Connected\"\r\n250 "
       "OK\r\n",
       BootstrapStatus{10, "conn_done"}},
      {"tag at the end of the line", "250 OK\r\nPROGRESS=75 TAG=loading_descriptors\r\n",
       BootstrapStatus{75, "loading_descriptors"}},
      {"tag cut off by the read limit", "250 OK\r\nPROGRESS=14 TAG=handshake",
       BootstrapStatus{14, "handshake"}},
      {"no tag", "250 OK\r\nPROGRESS=42", BootstrapStatus{42, ""}},
      {"tag before the progress is not its tag", "250 OK\r\n TAG=early PROGRESS=42", BootstrapStatus{42, ""}},
      {"foreign characters drop the tag", "250 OK\r\nPROGRESS=5 TAG=conn<b>x\r\n", BootstrapStatus{5, ""}},
      {"upper case drops the tag", "250 OK\r\nPROGRESS=5 TAG=CONN\r\n", BootstrapStatus{5, ""}},
      {"overlong tag is dropped", "250 OK\r\nPROGRESS=5 TAG=" + long_tag + "\r\n", BootstrapStatus{5, ""}},
      {"tag without progress gives nothing", "250 OK\r\nTAG=done\r\n", std::nullopt},
      {"no marker gives nothing", "PROGRESS=50 TAG=done", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bootstrap_status_from_reply(c.reply), c.status) << c.name;
  }
}

// The fake Tor, launched like the real one from a working copy, on free ports.
class FakeTorBootstrap : public ::testing::Test {
 protected:
  // Declared before paths, whose initializer reads temp.path; members are initialized in the order
  // of their declaration.
  TempFolder temp{"bootstrap"};
  TorStartOptions options;
  RuntimePaths paths{temp.path / TOR_NAME, temp.path / "pluggable_transports" / LYREBIRD_NAME};
  std::optional<ScopedEnvironment> progress, socks, exit_code, reported_pid, reported_socks;

  void SetUp() override {
    fs::copy_file(fake_tor_program(), paths.tor_exe);
    write_file(paths.lyrebird_exe, "", true);
    // Free ports instead of the fixed ones, so that these tests do not collide with a Tor running
    // on the machine.
    options.endpoints.socks_addr = "127.0.0.1:" + std::to_string(free_port());
    options.endpoints.control_addr = "127.0.0.1:" + std::to_string(free_port());
    options.timing.cycle_pause = 100ms;
    // This limit shows up in the timeout message, as "within 2 seconds" in the test for 99 %.
    options.timing.bootstrap_limit = 2s;
  }

  // Must be called before run(), since the child takes its environment when it is launched.
  // `readings` is a comma-separated list that the fake reports one after the other, as
  // "0,5,5,60,100"; `exit` makes it end early with that code. The two reported_ variables get no
  // value, so the fake does not pose as another process or list another SOCKS address.
  void fake(std::optional<std::string> readings, std::optional<std::string> socks_mode,
            std::optional<std::string> exit = std::nullopt) {
    progress.emplace("TALVO_FAKE_TOR_PROGRESS", readings);
    socks.emplace("TALVO_FAKE_TOR_SOCKS", socks_mode);
    exit_code.emplace("TALVO_FAKE_TOR_EXIT", exit);
    reported_pid.emplace("TALVO_FAKE_TOR_REPORTED_PID", std::nullopt);
    reported_socks.emplace("TALVO_FAKE_TOR_REPORTED_SOCKS", std::nullopt);
  }

  // Launches the fake and waits; returns the result and the progress lines.
  std::pair<talvo::Result<TorRuntime>, std::string> run(std::int64_t* pid = nullptr) {
    ::testing::internal::CaptureStdout();
    auto launched = launch_tor(paths, options.endpoints);
    EXPECT_TRUE(launched.has_value()) << launched.error().message;
    // Read before the process is moved into the wait; afterwards the caller has no other way to
    // check whether Tor is still running.
    if (pid) *pid = launched->process.id();
    auto result = wait_for_bootstrap(std::move(launched->process), launched->data_directory, options);
    std::string output = ::testing::internal::GetCapturedStdout();
    std::string lines;
    std::stringstream stream(output);
    for (std::string line; std::getline(stream, line);) {
      // Keeps the progress and ready lines, so that other output cannot disturb the exact
      // comparisons in the tests.
      if (line.starts_with("TALVO Tor bootstrap") || line.starts_with("TOR ROUTE READY"))
        lines += line + "\n";
    }
    return {std::move(result), lines};
  }
};

TEST_F(FakeTorBootstrap, ReadyWhenCompleteAndSocksAnswers) {
  fake("100", "listen");
  std::int64_t pid = 0;
  auto [runtime, lines] = run(&pid);
  ASSERT_TRUE(runtime.has_value()) << runtime.error().message;
  EXPECT_EQ(runtime->socks_addr(), options.endpoints.socks_addr);
  EXPECT_EQ(lines, "TALVO Tor bootstrap detected: 100%\nTOR ROUTE READY via SNOWFLAKE: " +
                       options.endpoints.socks_addr + "\n");
  EXPECT_TRUE(process_exists(pid));
  TorRuntime moved = std::move(*runtime);
  runtime = talvo::fail("moved away");  // destroys the moved-from handle: Tor must survive that
  EXPECT_TRUE(process_exists(pid));
  { TorRuntime ending = std::move(moved); }
  // The block above took over the only owning handle and dropped it at its end. Tor is already
  // gone when the destructor returns, as this check does not wait.
  EXPECT_FALSE(process_exists(pid));
}

TEST_F(FakeTorBootstrap, CompleteButSocksClosedTerminatesTor) {
  fake("100", "none");
  std::int64_t pid = 0;
  auto [runtime, lines] = run(&pid);
  ASSERT_FALSE(runtime.has_value());
  EXPECT_EQ(runtime.error().message, "Tor reached 100% but SOCKS port is not reachable");
  EXPECT_EQ(lines, "TALVO Tor bootstrap detected: 100%\n");
  // A failed wait has to stop the process it was given, because the caller receives no handle with
  // which to do so.
  EXPECT_FALSE(process_exists(pid));
}

TEST_F(FakeTorBootstrap, NinetyNineNeverTriesTheSocksPort) {
  fake("99", "none");
  Listener socks_watch(std::stoi(options.endpoints.socks_addr.substr(10)));
  ASSERT_TRUE(socks_watch.ok());
  std::int64_t pid = 0;
  auto [runtime, lines] = run(&pid);
  ASSERT_FALSE(runtime.has_value());
  EXPECT_EQ(runtime.error().message,
            "Snowflake did not complete bootstrap within 2 seconds (last ControlPort progress: Some(99))");
  EXPECT_EQ(runtime.error().kind, talvo::ErrorKind::timeout);
  EXPECT_EQ(lines, "TALVO Tor bootstrap detected: 99%\n");  // printed once, not per cycle
  // A connection attempt during the run would still be queued at the listener, so asking once
  // without waiting is enough.
  EXPECT_FALSE(socks_watch.socket->accept(0ms));            // nobody knocked
  EXPECT_FALSE(process_exists(pid));
}

TEST_F(FakeTorBootstrap, PrintsEachNewReadingOnce) {
  // Six readings but four progress lines: the second 0 and the second 10 equal the reading before
  // them and print nothing.
  fake("0,0,5,10,10,100", "listen");
  auto [runtime, lines] = run();
  ASSERT_TRUE(runtime.has_value()) << runtime.error().message;
  EXPECT_EQ(lines,
            "TALVO Tor bootstrap detected: 0%\n"
            "TALVO Tor bootstrap detected: 5%\n"
            "TALVO Tor bootstrap detected: 10%\n"
            "TALVO Tor bootstrap detected: 100%\n"
            "TOR ROUTE READY via SNOWFLAKE: " +
                options.endpoints.socks_addr + "\n");
}

TEST_F(FakeTorBootstrap, WatcherSeesEachChangedReadingWithItsTag) {
  fake("0,5,5,60,100", "listen");
  std::vector<BootstrapStatus> seen;
  // The callback fills a local vector by reference, which works because run() returns before
  // `seen` goes out of scope.
  options.watch.on_status = [&seen](const BootstrapStatus& status) { seen.push_back(status); };
  auto [runtime, lines] = run();
  ASSERT_TRUE(runtime.has_value()) << runtime.error().message;
  // The repeated 5 is reported once. The tag changes to "done" only with 100.
  const std::vector<BootstrapStatus> expected{
      {0, "conn_done"}, {5, "conn_done"}, {60, "conn_done"}, {100, "done"}};
  EXPECT_EQ(seen, expected);
}

TEST_F(FakeTorBootstrap, CancelEndsTheWaitAndTorWithinASecond) {
  fake("50", "listen");
  // With a pause of half a second and a limit of a minute, an end within one second of the
  // cancellation can come neither from the timeout nor from luck with a short cycle.
  options.timing.cycle_pause = 500ms;
  options.timing.bootstrap_limit = 60s;
  std::atomic<bool> cancel{false};
  std::atomic<std::chrono::steady_clock::time_point> raised{};
  options.watch.cancelled = [&cancel] { return cancel.load(); };
  // Raised once Tor has answered, in the middle of the polling.
  options.watch.on_status = [&cancel, &raised](const BootstrapStatus&) {
    // The fake stays at 50, so the status changes once and one thread is started. It works beside
    // the wait, because sleeping in the callback would hold up the polling that the test wants to
    // interrupt.
    std::thread([&cancel, &raised] {
      std::this_thread::sleep_for(200ms);
      // Stored before the flag is raised, so that whoever sees the cancellation also finds its
      // time.
      raised = std::chrono::steady_clock::now();
      cancel = true;
    }).detach();
  };
  std::int64_t pid = 0;
  auto [runtime, lines] = run(&pid);
  const auto ended = std::chrono::steady_clock::now();
  ASSERT_FALSE(runtime.has_value());
  EXPECT_EQ(runtime.error().message, "cancelled");
  EXPECT_EQ(runtime.error().kind, talvo::ErrorKind::cancelled);
  ASSERT_TRUE(cancel.load());
  // Measured from the raised flag to the return of run(), which includes stopping Tor.
  EXPECT_LE(ended - raised.load(), 1s);
  EXPECT_FALSE(process_exists(pid)) << "Tor is stopped";
}

TEST_F(FakeTorBootstrap, EarlyExitReportsItsStatus) {
  // The fake would report 100 and listen, but ends with 3 first. The exit status must win over the
  // settings for a successful start, and no progress line may appear.
  fake("100", "listen", "3");
  auto [runtime, lines] = run();
  ASSERT_FALSE(runtime.has_value());
  EXPECT_EQ(runtime.error().message, "Tor exited before bootstrap: exit code: 3");
  EXPECT_EQ(runtime.error().kind, talvo::ErrorKind::io);
  EXPECT_EQ(lines, "");
}

TEST_F(FakeTorBootstrap, RefusedTorrcEndsTheWait) {
  fake("100", "listen");
  // The fake needs "-f torrc" and a ControlPort; without it it ends with 2 like
  // a Tor rejecting its configuration.
  options.endpoints.control_addr = "";
  auto [runtime, lines] = run();
  ASSERT_FALSE(runtime.has_value());
  EXPECT_EQ(runtime.error().message, "Tor exited before bootstrap: exit code: 2");
}

TEST(WaitForBootstrap, SilentListenerTimesOutWithNone) {
  TempFolder data;
  // Any running process can stand in for Tor here. This one opens no port and sleeps 30 seconds,
  // far beyond the limit of 1 second, so the wait cannot end through an early exit.
  auto sleeper = platform::start_process(
      {.program = TALVO_TEST_CHILD, .arguments = {"sleep", "30"}, .working_directory = {}});
  ASSERT_TRUE(sleeper.has_value());
  std::int64_t pid = sleeper->id();
  TorStartOptions options;
  options.endpoints.control_addr = "127.0.0.1:" + std::to_string(free_port());
  options.timing.bootstrap_limit = 1s;
  options.timing.cycle_pause = 100ms;
  auto started = std::chrono::steady_clock::now();
  auto runtime = wait_for_bootstrap(std::move(*sleeper), data.path, options);
  ASSERT_FALSE(runtime.has_value());
  // "None" because no reading ever arrived; after a reading the message carries the last one, as
  // in "Some(99)".
  EXPECT_EQ(runtime.error().message,
            "Snowflake did not complete bootstrap within 1 seconds (last ControlPort progress: None)");
  EXPECT_EQ(runtime.error().kind, talvo::ErrorKind::timeout);
  // The lower bound shows that an unreachable control port is retried until the limit and not
  // taken as a failure at once.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 1s);
  EXPECT_FALSE(process_exists(pid));
}

TEST(TorRuntime, DestroyingAfterTheProcessEndedIsFine) {
  auto quick = platform::start_process(
      {.program = TALVO_TEST_CHILD, .arguments = {"exit", "0"}, .working_directory = {}});
  ASSERT_TRUE(quick.has_value());
  // Gives the child time to end by itself, so that the destructor of TorRuntime meets a process
  // that is no longer running.
  std::this_thread::sleep_for(100ms);
  TorRuntime runtime(std::move(*quick), "127.0.0.1:9250");
  EXPECT_EQ(runtime.socks_addr(), "127.0.0.1:9250");
}

// The fixed product address: something listening there stops the start before
// any folder is searched or written.
TEST(StartTorRuntime, BusySocksAddressFailsAtOnce) {
  TempFolder temp{"precheck"};
  // A setup script that would leave a mark if it ran.
  write_file(temp.path / "home" / SETUP_SCRIPT_NAME, "touch \"$(dirname \"$0\")/ran\"\n");
  // Both folders are redirected below the temporary one, which keeps the test away from the user's
  // own wallet data and makes every trace of a start visible there.
  ScopedEnvironment home{"TALVO_WALLET_HOME", temp.path / "home"};
  ScopedEnvironment data{std::string(platform::USER_DATA_VARIABLE), temp.path / "data"};
  Listener busy(9250);
  ASSERT_TRUE(busy.ok()) << "127.0.0.1:9250 is taken by something else";
  auto started = std::chrono::steady_clock::now();
  auto runtime = start_tor_runtime();
  ASSERT_FALSE(runtime.has_value());
  EXPECT_EQ(runtime.error().message, "127.0.0.1:9250 is already in use; close the other Tor process first");
  // Together with the message this shows that the port check comes first: no waiting for a
  // bootstrap, no setup.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
  EXPECT_FALSE(fs::exists(temp.path / "home" / "ran"));
  EXPECT_FALSE(fs::exists(temp.path / "data"));
}

TEST(StartTorRuntime, BusyControlAddressFailsAtOnce) {
  TempFolder temp{"precheck"};
  write_file(temp.path / "home" / SETUP_SCRIPT_NAME, "touch \"$(dirname \"$0\")/ran\"\n");
  ScopedEnvironment home{"TALVO_WALLET_HOME", temp.path / "home"};
  ScopedEnvironment data{std::string(platform::USER_DATA_VARIABLE), temp.path / "data"};
  // Only the control port is taken here, so the refusal shows that the second address is checked
  // too and that the message names the one in use.
  Listener control(9251);
  ASSERT_TRUE(control.ok()) << "127.0.0.1:9251 is taken by something else";
  auto runtime = start_tor_runtime();
  ASSERT_FALSE(runtime.has_value());
  EXPECT_EQ(runtime.error().message, "127.0.0.1:9251 is already in use; close the other Tor process first");
  EXPECT_FALSE(fs::exists(temp.path / "home" / "ran"));
  EXPECT_FALSE(fs::exists(temp.path / "data"));
}

// No Tor outlives the program that started it, however that program ends: the
// probe starts the fake Tor from a job thread, as the wallet does, and is
// killed during the bootstrap, so that none of its destructors run.
TEST(StartTorRuntime, NoTorOutlivesAProgramKilledDuringBootstrap) {
  TempFolder temp{"outlive"};
  // The place below the home folder from which the start takes its Tor; the working copy it makes
  // lies below the data folder, where the process id file is looked for further down.
  fs::path source = temp.path / "home" / "runtime" / "tor";
  fs::create_directories(source);
  fs::copy_file(fake_tor_program(), source / TOR_NAME);
  write_file(source / "pluggable_transports" / LYREBIRD_NAME, "", true);
  ScopedEnvironment home{"TALVO_WALLET_HOME", temp.path / "home"};
  ScopedEnvironment data{std::string(platform::USER_DATA_VARIABLE), temp.path / "data"};
  // The reading stays at 10, so the probe is still inside the bootstrap wait whenever the kill
  // arrives.
  ScopedEnvironment progress{"TALVO_FAKE_TOR_PROGRESS", "10"};  // never done
  ScopedEnvironment socks{"TALVO_FAKE_TOR_SOCKS", "listen"};
  ScopedEnvironment exit_code{"TALVO_FAKE_TOR_EXIT", std::nullopt};

  auto probe = platform::start_process(
      {.program = TALVO_TOR_START_PROBE, .arguments = {"60"}, .working_directory = temp.path});
  ASSERT_TRUE(probe.has_value()) << probe.error().message;
  // The fake Tor notes its process id in its data folder once it listens.
  fs::path pid_file = temp.path / "data" / "TALVO_WALLET" / "tor8" / "talvo_data" / "fake_tor.pid";
  // Waits up to 400 times 50 ms, 20 seconds, and goes on as soon as the file has content.
  for (int i = 0; i < 400 && read_file(pid_file).empty(); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_FALSE(read_file(pid_file).empty()) << "the fake Tor did not start";
  const std::int64_t tor_pid = std::stoll(read_file(pid_file));
  ASSERT_TRUE(process_exists(tor_pid));
  // Proves that the control port is in use before the kill; otherwise finding it free at the end
  // would say nothing.
  ASSERT_TRUE(talvo::test::port_accepts(9251));

  ASSERT_TRUE(probe->terminate().has_value());
  // Waits until the probe has really ended, so that the time allowed for Tor's end starts from
  // there.
  ASSERT_TRUE(probe->wait().has_value());

  bool gone = false;
  // Tor's end follows the probe's with some delay, so it gets up to 60 times 50 ms, 3 seconds.
  for (int i = 0; i < 60 && !gone; ++i) {
    gone = !process_exists(tor_pid);
    if (!gone) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(gone) << "the Tor outlived the killed program";
  if (!gone) talvo::test::kill_process(tor_pid);  // so that a failure leaves nothing behind
  // A dead process's listener is closed by the system soon after, not
  // necessarily at once (Wine's server does it on its own time).
  bool freed = false;
  // A separate allowance of 3 seconds, counted after the process check, since the port may be
  // released later than the process disappears.
  for (int i = 0; i < 60 && !freed; ++i) {
    freed = talvo::test::port_free(9251);
    if (!freed) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(freed) << "Tor's control port is still taken";
}

}  // namespace
}  // namespace tor
