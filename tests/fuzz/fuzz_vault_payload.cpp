// The plaintext inside the vault: our own JSON reader working in wiped
// memory. A payload it accepts must come back unchanged through the writer.
#include "bitcoin/bip39.h"
#include "fuzz_check.h"
#include "wallet/vault_payload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto payload = wallet::read_vault_payload(fuzz::as_text(data, size));
  if (!payload) {
    FUZZ_CHECK(payload.error().message.starts_with("invalid vault payload: "));
    return 0;
  }
  const auto written = wallet::write_vault_payload(payload->mnemonic.as_string_view(), payload->network);
  const auto again = wallet::read_vault_payload(written.as_string_view());
  FUZZ_CHECK(again && again->network == payload->network &&
             again->mnemonic.as_string_view() == payload->mnemonic.as_string_view());
  // What opening the vault does next with the phrase.
  (void)bitcoin::parse_mnemonic(payload->mnemonic.as_string_view());
  return 0;
}
