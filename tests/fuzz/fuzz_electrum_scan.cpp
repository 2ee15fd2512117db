// An Electrum server's side of a whole full scan: the input is every byte the
// server sends on the connection, as newline-delimited JSON-RPC answers
// (ids count from 0 in the order the scan asks). The client's framing and id
// matching, the scan's checks of every answer and the wallet's acceptance of
// the update all run as in the wallet; only TLS is replaced (memory_tls_stream).
#include "fuzz_check.h"
#include "memory_tls_stream.h"
#include "network/electrum_scan.h"
#include "scan_wallet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::serve_from_memory(fuzz::as_text(data, size));
  auto client = network::ElectrumClient::connect({"electrum.invalid", 50002}, {});
  FUZZ_CHECK(client.has_value());
  chain::Wallet wallet = fuzz::scan_wallet();
  const auto options = fuzz::scan_options();
  const auto update = network::electrum_full_scan(*client, wallet.full_scan_request(), options);
  if (!update) FUZZ_CHECK(!update.error().message.empty());
  fuzz::apply_and_read(wallet, update);
  return 0;
}
