// The order of attempts, the Tor route's diagnostic lines and the aggregated
// failure messages, with attempts that record what they were asked.
#include "network/connection_strategy.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <sstream>

namespace network {
namespace {

struct Recorder {
  std::vector<std::string> calls;
  std::set<std::string> succeeding;

  Attempts<std::string> attempts() {
    // Both callables write to this Recorder through the captured pointer, so it must stay alive
    // and in place while a route runs. The kind is captured by value because make's own parameter
    // is gone by the time an attempt is called.
    auto make = [this](std::string kind) {
      return [this, kind](const std::string& endpoint) -> talvo::Result<std::string> {
        calls.push_back(kind + " " + endpoint);
        // The success value repeats the recorded text, so a test can tell from the result alone
        // which kind and endpoint answered.
        if (succeeding.contains(endpoint)) return kind + " " + endpoint;
        return talvo::fail("refused " + endpoint);
      };
    };
    return {make("Electrum"), make("Esplora")};
  }
};

// Expected texts are built from these tables, so a changed address needs no edit here. The
// numbering and counts do assume their sizes: two Electrum and two Esplora entries on mainnet,
// three and two on signet.
const EndpointTables MAINNET = select_endpoint_tables(bitcoin::NetworkKind::Bitcoin);
const EndpointTables SIGNET = select_endpoint_tables(bitcoin::NetworkKind::Signet);

// getline drops the line ends and yields nothing after a final newline, so the size is the number
// of lines written. A blank line in between would still count.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(DirectRoute, FirstEsploraEntryAnsweringEndsTheRun) {
  Recorder r;
  r.succeeding = {MAINNET.esplora[0]};
  auto result = run_direct_route(MAINNET, r.attempts());
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, "Esplora " + MAINNET.esplora[0]);
  // Comparing the full call list also shows that neither the second Esplora entry nor an Electrum
  // server was contacted after the success.
  EXPECT_EQ(r.calls, std::vector<std::string>{"Esplora " + MAINNET.esplora[0]});
}

TEST(DirectRoute, AllFailingOnMainnetListsFourEntriesEsploraFirst) {
  Recorder r;
  auto result = run_direct_route(MAINNET, r.attempts());
  ASSERT_FALSE(result);
  const auto& es = MAINNET.esplora;
  const auto& el = MAINNET.electrum;
  // The entries stand in the order of the attempts, joined by a bar within one pair of brackets,
  // each with its own endpoint and error.
  EXPECT_EQ(result.error().message, "all configured backends failed [Esplora " + es[0] + ": refused " +
                                        es[0] + " | Esplora " + es[1] + ": refused " + es[1] +
                                        " | Electrum " + el[0] + ": refused " + el[0] + " | Electrum " +
                                        el[1] + ": refused " + el[1] + "]");
  EXPECT_EQ(r.calls.size(), 4u);
}

TEST(TorRoute, SignetAllFailingWritesElevenLinesAndFiveEntries) {
  Recorder r;
  std::ostringstream diagnostics;
  auto result = run_tor_route(SIGNET, r.attempts(), diagnostics);
  ASSERT_FALSE(result);
  const auto& el = SIGNET.electrum;
  const auto& es = SIGNET.esplora;
  // Three Electrum attempts give two lines each, the switch to Esplora one, and two Esplora
  // attempts two each: 6 + 1 + 4 = 11. The counter in each attempt line restarts for Esplora and
  // counts within its own kind.
  const std::vector<std::string> expected = {
      "TOR Electrum 1/3: " + el[0],
      "TOR Electrum failed: " + el[0] + " -> refused " + el[0],
      "TOR Electrum 2/3: " + el[1],
      "TOR Electrum failed: " + el[1] + " -> refused " + el[1],
      "TOR Electrum 3/3: " + el[2],
      "TOR Electrum failed: " + el[2] + " -> refused " + el[2],
      "All configured Electrum endpoints failed through Tor. Trying Esplora-over-Tor...",
      "TOR Esplora 1/2: " + es[0],
      "TOR Esplora failed: " + es[0] + " -> refused " + es[0],
      "TOR Esplora 2/2: " + es[1],
      "TOR Esplora failed: " + es[1] + " -> refused " + es[1],
  };
  EXPECT_EQ(lines_of(diagnostics.str()), expected);
  EXPECT_EQ(result.error().message, "all configured backends failed through Tor [Electrum " + el[0] +
                                        ": refused " + el[0] + " | Electrum " + el[1] + ": refused " + el[1] +
                                        " | Electrum " + el[2] + ": refused " + el[2] + " | Esplora " +
                                        es[0] + ": refused " + es[0] + " | Esplora " + es[1] + ": refused " +
                                        es[1] + "]");
}

TEST(TorRoute, MainnetSecondElectrumSucceedingWritesFourLines) {
  Recorder r;
  // The first Esplora entry would succeed too, so the two recorded calls at the end show that an
  // Electrum success keeps the Tor route from going on to Esplora.
  r.succeeding = {MAINNET.electrum[1], MAINNET.esplora[0]};
  std::ostringstream diagnostics;
  auto result = run_tor_route(MAINNET, r.attempts(), diagnostics);
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, "Electrum " + MAINNET.electrum[1]);
  const auto& el = MAINNET.electrum;
  EXPECT_EQ(lines_of(diagnostics.str()),
            (std::vector<std::string>{"TOR Electrum 1/2: " + el[0],
                                      "TOR Electrum failed: " + el[0] + " -> refused " + el[0],
                                      "TOR Electrum 2/2: " + el[1], "TOR Electrum connected: " + el[1]}));
  EXPECT_EQ(r.calls.size(), 2u);
}

TEST(BothRoutes, AnAttemptThatThrowsIsThatAttemptsFailureAndTheNextIsTried) {
  // What an unchecked JSON field access throws.
  const auto throwing = [](const std::string&) -> talvo::Result<std::string> {
    // Asking a JSON number for a string makes nlohmann::json throw type_error 302, an exception
    // instead of a failed Result. The route has to turn it into this attempt's error text.
    return nlohmann::json(7).get<std::string>();
  };
  Recorder r;
  r.succeeding = {SIGNET.esplora[0]};
  Attempts<std::string> attempts = r.attempts();
  // Only the Electrum side throws; the Esplora side still comes from the Recorder and succeeds at
  // its first entry.
  attempts.electrum = throwing;
  std::ostringstream diagnostics;
  auto tor = run_tor_route(SIGNET, attempts, diagnostics);
  ASSERT_TRUE(tor);
  EXPECT_EQ(*tor, "Esplora " + SIGNET.esplora[0]);
  const auto lines = lines_of(diagnostics.str());
  // Three throwing Electrum attempts write two lines each, the switch one, and the successful
  // Esplora attempt two: 6 + 1 + 2 = 9. Fewer lines would mean that an exception had cut the run
  // short.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[1], "TOR Electrum failed: " + SIGNET.electrum[0] +
                          " -> [json.exception.type_error.302] type must be string, but is number");

  // With both kinds throwing, the direct route has no success left and must still return a joined
  // failure instead of letting the exception out.
  attempts.esplora = throwing;
  auto direct = run_direct_route(SIGNET, attempts);
  ASSERT_FALSE(direct);
  EXPECT_TRUE(direct.error().message.starts_with(
      "all configured backends failed [Esplora " + SIGNET.esplora[0] +
      ": [json.exception.type_error.302] type must be string, but is number | Esplora "))
      << direct.error().message;
}

TEST(BothRoutes, FailWithTheKindEveryAttemptSharedOrIoWhenTheyDiffer) {
  using talvo::ErrorKind;
  struct Case {
    ErrorKind electrum;
    ErrorKind esplora;
    ErrorKind route;
  };
  // The first three rows share one kind, which the route must keep. In the last two the kinds
  // differ, and io is neither of them, so a route that passed on its first or last error would not
  // pass.
  const Case cases[] = {
      {ErrorKind::cancelled, ErrorKind::cancelled, ErrorKind::cancelled},
      {ErrorKind::timeout, ErrorKind::timeout, ErrorKind::timeout},
      {ErrorKind::server, ErrorKind::server, ErrorKind::server},
      {ErrorKind::cancelled, ErrorKind::timeout, ErrorKind::io},
      {ErrorKind::server, ErrorKind::invalid, ErrorKind::io},
  };
  const auto failing = [](ErrorKind kind) {
    return [kind](const std::string& endpoint) -> talvo::Result<std::string> {
      return talvo::fail(kind, "refused " + endpoint);
    };
  };
  for (const Case& c : cases) {
    // Attempts takes the Electrum callable first and the Esplora one second, whichever order a
    // route tries them in.
    const Attempts<std::string> attempts{failing(c.electrum), failing(c.esplora)};
    auto direct = run_direct_route(MAINNET, attempts);
    ASSERT_FALSE(direct);
    EXPECT_EQ(direct.error().kind, c.route);
    std::ostringstream diagnostics;
    auto tor = run_tor_route(SIGNET, attempts, diagnostics);
    ASSERT_FALSE(tor);
    EXPECT_EQ(tor.error().kind, c.route);
    EXPECT_TRUE(tor.error().message.starts_with("all configured backends failed through Tor [Electrum "));
  }
}

}  // namespace
}  // namespace network
