// Reading the recovery phrase back out of the vault, for showing it to the
// user again: the same file read, key derivation and decryption as opening
// the wallet, without building the wallet.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/result.h"
#include "platform/secret_buffer.h"

namespace wallet {

// The stored phrase, single-spaced, in wiped memory. Fails with the vault's
// own messages ("wrong password or damaged wallet file", ...). Blocking: the
// Argon2id derivation takes a noticeable fraction of a second.
talvo::Result<platform::SecretBuffer> read_vault_phrase(const std::filesystem::path& path,
                                                        std::string_view password);

}  // namespace wallet
