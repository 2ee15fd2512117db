// The Electrum and Esplora attempts and the Tor route through a real SOCKS5
// proxy (microsocks): everything goes through it, nothing around it.
#include <gtest/gtest.h>

#include <sstream>

#include "backend_test_support.h"
#include "network/electrum_client.h"
#include "network/sync.h"

namespace network::testing {
namespace {

using chain::Keychain;

using ElectrumBackend = ChainsimTest;
using EsploraBackend = ChainsimTest;
using Strategy = ChainsimTest;

TEST_F(ElectrumBackend, ThroughSocksProxyAndNeverAroundIt) {
  fund(Keychain::External, 0, 10'000);
  auto wallet = test_wallet();
  {
    // Lives only in this block, so that the second attempt below runs after the proxy has been
    // destroyed.
    Microsocks proxy;
    auto summary = electrum_sync(wallet, sim().electrum_url(), proxy.address(), options());
    ASSERT_TRUE(summary) << summary.error().message;
    EXPECT_EQ(summary->confirmed, 10'000u);
  }
  // The listener is gone: the attempt fails at connection, and the server
  // sees no connection at all.
  const auto before = sim().connections()["electrum"]["tcp"].get<int>();
  // The second attempt is given a port just reported free, where no proxy is expected to listen.
  const int closed_port = free_port();
  auto wallet2 = test_wallet();
  auto summary =
      electrum_sync(wallet2, sim().electrum_url(), "127.0.0.1:" + std::to_string(closed_port), options());
  ASSERT_FALSE(summary);
  // The count was read after the first sync, so that sync's own connections are in it. Any
  // increase would mean the attempt went directly to the server when its proxy could not be
  // reached.
  EXPECT_EQ(sim().connections()["electrum"]["tcp"].get<int>(), before);
}

TEST_F(ElectrumBackend, HostNamesAreResolvedByTheProxy) {
  Microsocks proxy;
  auto wallet = test_wallet();
  // A name no resolver knows: the error is the proxy's, not a local lookup's.
  auto summary = electrum_sync(wallet, "ssl://no-such-host.invalid:50002", proxy.address(), options());
  ASSERT_FALSE(summary);
  // This is the wording of a failed local lookup; finding it would mean the name was resolved on
  // this machine, outside the proxy.
  EXPECT_EQ(summary.error().message.find("Could not resolve host"), std::string::npos)
      << summary.error().message;
  EXPECT_NE(summary.error().message.find("SOCKS"), std::string::npos) << summary.error().message;
}

TEST_F(EsploraBackend, ThroughSocksProxyAndFailingWhenItIsClosed) {
  fund(Keychain::External, 2, 12'000);
  Microsocks proxy;
  auto wallet = test_wallet();
  auto summary = esplora_sync(wallet, sim().esplora_url(), proxy.address(), options());
  ASSERT_TRUE(summary) << summary.error().message;
  EXPECT_EQ(summary->confirmed, 12'000u);

  // Taken after the successful sync, so only connections made by the failing attempt could change
  // it.
  const auto before = sim().connections()["esplora"]["tcp"].get<int>();
  auto wallet2 = test_wallet();
  // The first proxy is still running here; the attempt fails because it is pointed at another
  // port, and must not fall back to a direct connection.
  auto failed =
      esplora_sync(wallet2, sim().esplora_url(), "127.0.0.1:" + std::to_string(free_port()), options());
  ASSERT_FALSE(failed);
  EXPECT_EQ(sim().connections()["esplora"]["tcp"].get<int>(), before);
}

TEST_F(Strategy, TorRouteGoesThroughTheProxyElectrumFirst) {
  fund(Keychain::External, 0, 8'000);
  Microsocks proxy;
  // The first Electrum endpoint is there to fail, so the route has to go on to the second; the
  // Esplora one would work but should not be needed.
  const EndpointTables tables{{sim().electrum_wrongname_url(), sim().electrum_url()}, {sim().esplora_url()}};
  auto wallet = test_wallet();
  std::ostringstream diagnostics;
  auto summary = wallet::sync_via_tor(wallet, proxy.address(), tables, options(), diagnostics);
  ASSERT_TRUE(summary) << summary.error().message;
  EXPECT_EQ(summary->kind, network::BackendKind::Electrum);
  EXPECT_EQ(summary->confirmed, 8'000u);
  const std::string lines = diagnostics.str();
  // Only the start and the end of the output are compared, because the error text after the arrow
  // is not fixed by this test.
  EXPECT_TRUE(lines.starts_with("TOR Electrum 1/2: " + sim().electrum_wrongname_url() +
                                "\nTOR Electrum failed: " + sim().electrum_wrongname_url() + " -> "))
      << lines;
  EXPECT_TRUE(lines.ends_with("TOR Electrum 2/2: " + sim().electrum_url() +
                              "\nTOR Electrum connected: " + sim().electrum_url() + "\n"))
      << lines;
  // Electrum's second endpoint answered, so the route ended before it reached Esplora.
  EXPECT_EQ(requests_at("esplora"), 0);
}

}  // namespace
}  // namespace network::testing
