// VaultPayload, the plaintext inside the vault: a JSON object with the
// recovery phrase and the network. The writer produces the one compact form;
// the reader accepts any valid JSON object with both members, in any order,
// skipping other members. Both work in wiped memory, which is why the reader
// is our own: a general JSON library keeps unwiped copies of the strings it
// reads.
#pragma once

#include <string_view>

#include "bitcoin/network.h"
#include "platform/result.h"
#include "platform/secret_buffer.h"

namespace wallet {

struct VaultPayload {
  platform::SecretBuffer mnemonic;
  bitcoin::NetworkKind network = bitcoin::NetworkKind::Bitcoin;
};

// {"mnemonic":"<phrase>","network":"<bitcoin|signet>"} with ordinary JSON
// string escaping.
platform::SecretBuffer write_vault_payload(std::string_view mnemonic, bitcoin::NetworkKind network);

// Both members required, other members skipped whatever their value, a
// repeated member an error, "network" exactly "bitcoin" or "signet",
// white space between tokens allowed, nothing but white space after the
// object. Errors start with "invalid vault payload: " and never quote the
// payload's strings.
talvo::Result<VaultPayload> read_vault_payload(std::string_view json);

}  // namespace wallet
