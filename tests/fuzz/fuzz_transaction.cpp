// Raw transactions as servers send them. The parser is strict, so whatever
// it accepts must encode back to exactly the bytes it was given.
#include <algorithm>

#include "bitcoin/transaction.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bitcoin::ByteView raw(data, size);
  const auto tx = bitcoin::parse_transaction(raw);
  if (!tx) {
    FUZZ_CHECK(!tx.error().message.empty());
    return 0;
  }
  const bitcoin::Bytes encoded = bitcoin::serialize_transaction(*tx);
  FUZZ_CHECK(encoded.size() == raw.size() && std::equal(encoded.begin(), encoded.end(), raw.begin()));
  const std::uint64_t weight = bitcoin::transaction_weight(*tx);
  FUZZ_CHECK(weight >= 4 * bitcoin::serialize_transaction(*tx, bitcoin::WitnessEncoding::Omit).size());
  FUZZ_CHECK(bitcoin::transaction_vsize(*tx) == (weight + 3) / 4);
  if (!bitcoin::has_witness(*tx)) FUZZ_CHECK(bitcoin::compute_txid(*tx) == bitcoin::compute_wtxid(*tx));
  (void)bitcoin::is_coinbase(*tx);
  const auto shown = bitcoin::txid_to_hex(bitcoin::compute_txid(*tx));
  const auto back = bitcoin::txid_from_hex(shown);
  FUZZ_CHECK(back && *back == bitcoin::compute_txid(*tx));
  return 0;
}
