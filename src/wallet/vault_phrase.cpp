/*
 * Chains the file read, the unsealing and the payload parsing, each fed by the one before. The
 * first step to fail ends the chain, and its error is passed on unchanged.
 */
#include "wallet/vault_phrase.h"

#include "platform/file_io.h"
#include "wallet/vault.h"
#include "wallet/vault_payload.h"

namespace wallet {

talvo::Result<platform::SecretBuffer> read_vault_phrase(const std::filesystem::path& path,
                                                        std::string_view password) {
  auto image = platform::read_whole_file(path, VAULT_MAX_SIZE);
  if (!image) return std::unexpected(image.error());
  auto plaintext = unseal_vault(*image, password);
  if (!plaintext) return std::unexpected(plaintext.error());
  auto payload = read_vault_payload(plaintext->as_string_view());
  *plaintext = platform::SecretBuffer();
  // Checked only after the plaintext is replaced, so a failed parse drops it too.
  if (!payload) return std::unexpected(payload.error());
  return std::move(payload->mnemonic);
}

}  // namespace wallet
