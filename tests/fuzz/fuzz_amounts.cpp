// The amount (BTC) and fee rate (sat/vB) typed into the send dialog.
#include "fuzz_check.h"
#include "wallet/amounts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  if (const auto amount = wallet::parse_btc_amount(text))
    FUZZ_CHECK(*amount >= 1 && *amount <= wallet::MAX_MONEY_SATS);
  else
    FUZZ_CHECK(!amount.error().message.empty());
  if (const auto rate = wallet::parse_fee_rate(text)) FUZZ_CHECK(*rate >= 1);
  return 0;
}
