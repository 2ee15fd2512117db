// The signature oracle (tests/oracle): an independent check, in JavaScript on
// audited libraries, of a signed transaction's P2WPKH signatures (BIP143,
// SIGHASH_ALL, low S), sequences, outputs and fee.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace talvo::test {

struct OraclePrevout {
  std::string script_hex;   // the output script the input spends
  std::uint64_t value = 0;  // satoshis
};

// The oracle's verdict: {"ok": true, "txid", "fee", "vsize", "sequences", "outputs":
// [{"script_hex", "value"}], ...} or {"ok": false, "error", "code"}. `expect` may hold
// {"sequence", "fee", "outputs"} that must match. Throws when the oracle cannot run.
nlohmann::json verify_with_oracle(const std::string& tx_hex, const std::vector<OraclePrevout>& prevouts,
                                  const nlohmann::json& expect = nullptr);

}  // namespace talvo::test
