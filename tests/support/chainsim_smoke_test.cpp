// Smoke test of the test support: chainsim starts, funds an address, shows the
// payment through its control channel and over HTTPS with the test CA, logs
// the request, and the oracle accepts chainsim's own signed transaction.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>

#include "chainsim_process.h"
#include "oracle.h"

namespace talvo::test {
namespace {

constexpr const char* kSignetAddress = "tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx";
constexpr const char* kScriptOfAddress = "0014751e76e8199196d454941c45d1b3a323f1433bd6";

size_t append(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// GET over HTTPS with the given CA file; returns {curl code, body}.
std::pair<CURLcode, std::string> https_get(const std::string& url, const std::string& ca_file) {
  CURL* curl = curl_easy_init();
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.c_str());
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  CURLcode code = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  return {code, body};
}

TEST(ChainsimSmoke, FundsAnAddressAndServesItsHistory) {
  ChainsimProcess sim;
  auto state = sim.state();
  EXPECT_EQ(state["network"], "signet");
  EXPECT_EQ(state["height"], 110);
  EXPECT_EQ(state["genesis_hash"], "00000008819873e925422c1ff0f99f7cc9bbb232af63a077a480a3633bee1ef6");

  auto funded = sim.fund(kSignetAddress, 150000);
  auto history = sim.history(kSignetAddress);
  ASSERT_EQ(history["confirmed"].size(), 1u);
  EXPECT_EQ(history["confirmed"][0]["txid"], funded["txid"]);
  EXPECT_EQ(history["confirmed"][0]["height"], 111);
  EXPECT_EQ(history["unspent"]["confirmed"], 150000);

  auto [code, body] =
      https_get(sim.esplora_url() + "/tx/" + funded["txid"].get<std::string>() + "/hex", sim.ca_file());
  ASSERT_EQ(code, CURLE_OK) << curl_easy_strerror(code);
  EXPECT_EQ(body, funded["hex"]);
  auto log = sim.request_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["protocol"], "esplora");
  EXPECT_EQ(log[0]["path"], "/tx/" + funded["txid"].get<std::string>() + "/hex");

  // The certificate for another name fails libcurl's host-name check.
  auto [wrong, ignored] = https_get(sim.esplora_wrongname_url() + "/blocks/tip/height", sim.ca_file());
  EXPECT_EQ(wrong, CURLE_PEER_FAILED_VERIFICATION);
  EXPECT_EQ(sim.connections()["esplora_wrongname"]["tcp"], 1);
  EXPECT_EQ(sim.request_log().size(), 1u) << "no request reached the wrong-name listener";

  EXPECT_THROW(sim.fund("not-an-address", 1000), std::runtime_error);
}

TEST(ChainsimSmoke, OracleJudgesChainsimsSignedFunding) {
  ChainsimProcess sim;
  auto funded = sim.fund(kSignetAddress, 90000);
  auto tx = sim.post("/tx", {{"txid", funded["txid"]}});
  // The funding spends one mature coinbase output of the miner: find its script and value.
  auto esplora = nlohmann::json::parse(
      https_get(sim.esplora_url() + "/tx/" + funded["txid"].get<std::string>(), sim.ca_file()).second);
  std::vector<OraclePrevout> prevouts;
  for (const auto& input : esplora["vin"]) {
    prevouts.push_back({input["prevout"]["scriptpubkey"], input["prevout"]["value"].get<std::uint64_t>()});
  }
  auto verdict = verify_with_oracle(tx["hex"], prevouts);
  ASSERT_TRUE(verdict["ok"].get<bool>()) << verdict.dump();
  EXPECT_EQ(verdict["txid"], funded["txid"]);
  EXPECT_EQ(verdict["outputs"][0]["script_hex"], kScriptOfAddress);
  EXPECT_EQ(verdict["outputs"][0]["value"], 90000);
  EXPECT_EQ(verdict["fee"], esplora["fee"]);

  prevouts[0].value += 1;
  auto refused = verify_with_oracle(tx["hex"], prevouts);
  EXPECT_FALSE(refused["ok"].get<bool>());
  EXPECT_EQ(refused["code"], "bad_signature");
}

}  // namespace
}  // namespace talvo::test
