// Runs tests/oracle/oracle.js with node and parses its one-line verdict.

#include "oracle.h"

#include <chrono>
#include <stdexcept>

#include "child_process.h"

namespace talvo::test {

// Sends one JSON request to a fresh node process and returns the JSON object it prints. The input
// is closed before reading, which marks the end of the request.
nlohmann::json verify_with_oracle(const std::string& tx_hex, const std::vector<OraclePrevout>& prevouts,
                                  const nlohmann::json& expect) {
  nlohmann::json request = {{"tx_hex", tx_hex}, {"prevouts", nlohmann::json::array()}};
  for (const auto& p : prevouts)
    request["prevouts"].push_back({{"script_hex", p.script_hex}, {"value", p.value}});
  if (!expect.is_null()) request["expect"] = expect;

  ChildProcess oracle({TALVO_NODE, std::string(TALVO_SOURCE_DIR) + "/tests/oracle/oracle.js"});
  oracle.write_all(request.dump());
  oracle.close_stdin();
  std::string output = oracle.read_to_end(std::chrono::seconds(60));
  int code = oracle.wait(std::chrono::seconds(10));
  auto verdict = nlohmann::json::parse(output, nullptr, false);
  // Parsing without exceptions yields a discarded value for bad JSON, so the raw output can go
  // into the error. A verdict with "ok" false is returned, not thrown, whatever the exit code.
  if (verdict.is_discarded() || !verdict.is_object() || !verdict.contains("ok")) {
    throw std::runtime_error("the oracle gave no verdict (exit " + std::to_string(code) + "): " + output);
  }
  return verdict;
}

}  // namespace talvo::test
