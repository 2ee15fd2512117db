// Endpoint texts, the built-in tables and the own-server variables.
#include "network/endpoint.h"
#include "network/endpoint_tables.h"

#include <gtest/gtest.h>
#include "scoped_environment.h"

namespace network {
namespace {

// These tests cover how server addresses enter the program: the text of a single endpoint, the
// built-in tables for each network, and the environment variables that replace them. The parsers
// are tested first on their own, then the tables are run through the same parsers, and last
// backend_config_from_environment is checked as a whole. Malformed input must come back as an
// error at each of these levels, never as a quiet default. The variables belong to the whole
// process, so those tests share a fixture that unsets them before and after.
TEST(Endpoint, ElectrumEndpointsParse) {
  auto parsed = parse_electrum_endpoint("ssl://electrum.example.org:50002");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->host, "electrum.example.org");
  EXPECT_EQ(parsed->port, 50002);
}

TEST(Endpoint, MalformedEndpointsAreRefused) {
  // Each text has one defect: wrong scheme, port missing, empty host, port just outside 1 to
  // 65535, characters after the port, a space, a user name, or a path.
  for (const char* bad :
       {"tcp://host:50001", "ssl://host", "ssl://:50002", "ssl://host:0", "ssl://host:65536",
        "ssl://host:50002x", "ssl://ho st:1", "ssl://user@host:1", "ssl://host/path:1"}) {
    EXPECT_FALSE(parse_electrum_endpoint(bad)) << bad;
  }
  // Esplora addresses must use https and have a host and a numeric port if one is given. A
  // trailing slash, a doubled slash, a query and a user name are refused too.
  for (const char* bad : {"http://host/api", "https://host/api/", "https://", "https://host:x/api",
                          "https://host/a?b", "https://host//api", "https://user@host/api"}) {
    EXPECT_FALSE(check_esplora_endpoint(bad)) << bad;
  }
  // A port without a path and a path without a port are both accepted.
  EXPECT_TRUE(check_esplora_endpoint("https://127.0.0.1:3002"));
  EXPECT_TRUE(check_esplora_endpoint("https://mempool.space/signet/api"));
}

TEST(EndpointTables, EveryBuiltInEntryIsWellFormedAndInItsPlace) {
  const auto mainnet = select_endpoint_tables(bitcoin::NetworkKind::Bitcoin);
  const auto signet = select_endpoint_tables(bitcoin::NetworkKind::Signet);
  // The sizes are asserted, not just expected, because the lines below index into the lists and
  // would read past the end of a shorter one.
  ASSERT_EQ(mainnet.electrum.size(), 2u);
  ASSERT_EQ(mainnet.esplora.size(), 2u);
  ASSERT_EQ(signet.electrum.size(), 3u);
  ASSERT_EQ(signet.esplora.size(), 2u);
  for (const auto* tables : {&mainnet, &signet}) {
    for (const auto& e : tables->electrum) EXPECT_TRUE(parse_electrum_endpoint(e)) << e;
    for (const auto& e : tables->esplora) EXPECT_TRUE(check_esplora_endpoint(e)) << e;
  }
  EXPECT_TRUE(mainnet.electrum[0].ends_with(":50002"));
  EXPECT_TRUE(mainnet.electrum[1].ends_with(":50002"));
  EXPECT_TRUE(signet.electrum[0].ends_with(":50002"));
  EXPECT_TRUE(signet.electrum[1].ends_with(":53002"));
  EXPECT_TRUE(signet.electrum[2].ends_with(":60602"));
  // The signet ending also ends with /api, so the second condition is what catches a signet
  // address in the mainnet list.
  for (const auto& e : mainnet.esplora) EXPECT_TRUE(e.ends_with("/api") && !e.ends_with("/signet/api"));
  for (const auto& e : signet.esplora) EXPECT_TRUE(e.ends_with("/signet/api"));
  // The Esplora lists name the two providers in the opposite order from the
  // mainnet Electrum list: Esplora 2 is provider A, Electrum 1's operator.
  EXPECT_NE(mainnet.esplora[1].find("mempool.space"), std::string::npos);
  EXPECT_NE(mainnet.electrum[0].find("mempool.space"), std::string::npos);
  EXPECT_NE(mainnet.esplora[0].find("blockstream"), std::string::npos);
  EXPECT_NE(mainnet.electrum[1].find("blockstream"), std::string::npos);
}

TEST(EndpointTables, OwnServerListKeepsOrderPerKind) {
  // The kinds alternate and one comma is followed by a space. The scheme decides which list an
  // entry joins, the space is dropped, and each list keeps its own order: port 3000 stays ahead of
  // 3001.
  auto tables = parse_endpoint_list(
      "https://127.0.0.1:3000/api, ssl://localhost:50002,ssl://other:1,https://localhost:3001");
  ASSERT_TRUE(tables) << tables.error().message;
  EXPECT_EQ(tables->electrum, (std::vector<std::string>{"ssl://localhost:50002", "ssl://other:1"}));
  EXPECT_EQ(tables->esplora,
            (std::vector<std::string>{"https://127.0.0.1:3000/api", "https://localhost:3001"}));
}

TEST(EndpointTables, MalformedOwnServerListIsAnErrorNamingTheEntry) {
  struct Case {
    const char* name;
    const char* value;
    const char* named;
  } cases[] = {
      {"empty", "", "invalid entry \"\""},
      {"trailing comma", "ssl://a:1,", "invalid entry \"\""},
      {"plain http", "http://a/api", "http://a/api"},
      {"tcp electrum", "tcp://a:50001", "tcp://a:50001"},
      {"port missing", "ssl://a", "ssl://a"},
  };
  for (const auto& c : cases) {
    auto tables = parse_endpoint_list(c.value);
    ASSERT_FALSE(tables) << c.name;
    EXPECT_TRUE(tables.error().message.starts_with("TALVO_WALLET_ENDPOINTS: ")) << c.name;
    EXPECT_NE(tables.error().message.find(c.named), std::string::npos)
        << c.name << ": " << tables.error().message;
  }
}

// Clearing beforehand shields a test from variables set in the developer's shell. Clearing
// afterwards also happens when an assertion ends a test early, so no value leaks into the next
// one.
class EnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    // std::nullopt unsets the variable, which differs from setting it to an empty text: unset
    // selects the built-in tables, empty is an error.
    talvo::test::set_environment("TALVO_WALLET_ENDPOINTS", std::nullopt);
    talvo::test::set_environment("TALVO_WALLET_CA_FILE", std::nullopt);
  }
};

TEST_F(EnvironmentTest, UnsetVariablesGiveTheBuiltInTables) {
  auto config = backend_config_from_environment(bitcoin::NetworkKind::Signet);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->tables.electrum, select_endpoint_tables(bitcoin::NetworkKind::Signet).electrum);
  EXPECT_FALSE(config->ca_file);
}

TEST_F(EnvironmentTest, OwnServersReplaceTheTablesAndCaFileIsTaken) {
  talvo::test::set_environment("TALVO_WALLET_ENDPOINTS", "ssl://localhost:1234");
  talvo::test::set_environment("TALVO_WALLET_CA_FILE", "/tmp/ca.pem");
  auto config = backend_config_from_environment(bitcoin::NetworkKind::Bitcoin);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->tables.electrum, std::vector<std::string>{"ssl://localhost:1234"});
  // One own Electrum server replaces both lists: Esplora ends up empty instead of keeping the
  // mainnet entries, so no public server is contacted beside the user's own.
  EXPECT_TRUE(config->tables.esplora.empty());
  // The test creates no such file; only the path is taken over here.
  EXPECT_EQ(config->ca_file, "/tmp/ca.pem");
}

TEST_F(EnvironmentTest, MalformedValuesNeverFallBackToPublicServers) {
  // The entry lacks a scheme. Falling back to the built-in tables would send the wallet's scripts
  // to servers the user meant to avoid, so the whole configuration fails.
  talvo::test::set_environment("TALVO_WALLET_ENDPOINTS", "electrum.example.org:50002");
  EXPECT_FALSE(backend_config_from_environment(bitcoin::NetworkKind::Bitcoin));
  talvo::test::set_environment("TALVO_WALLET_ENDPOINTS", "");
  EXPECT_FALSE(backend_config_from_environment(bitcoin::NetworkKind::Bitcoin));
  // The endpoint variable is unset again so that the empty CA file is the only possible cause of
  // the next error.
  talvo::test::set_environment("TALVO_WALLET_ENDPOINTS", std::nullopt);
  talvo::test::set_environment("TALVO_WALLET_CA_FILE", "");
  auto config = backend_config_from_environment(bitcoin::NetworkKind::Bitcoin);
  ASSERT_FALSE(config);
  EXPECT_EQ(config.error().message, "TALVO_WALLET_CA_FILE is set but empty");
}

}  // namespace
}  // namespace network
