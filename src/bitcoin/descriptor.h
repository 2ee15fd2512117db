// Output descriptors of the wallet's two keychains, wpkh(...) with the key's
// origin, and their BIP380 checksums.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bitcoin/bip32.h"
#include "bitcoin/network.h"
#include "platform/result.h"
#include "platform/secret_buffer.h"

namespace bitcoin {

// The eight checksum characters of a descriptor (given without "#..."), or
// nullopt when it holds a character outside the descriptor alphabet.
std::optional<std::string> descriptor_checksum(std::string_view descriptor);

// Checks "body#checksum" and returns the body.
talvo::Result<std::string_view> strip_descriptor_checksum(std::string_view descriptor);

// Where an account key comes from: the master key's fingerprint and the path.
struct KeyOrigin {
  Fingerprint master_fingerprint;
  DerivationPath path;
};

// "wpkh([fingerprint/84'/coin'/0']xpub.../<keychain>/*)#checksum": the
// keychain's P2WPKH outputs from an account-level key (tpub/tprv on Signet).
std::string wpkh_descriptor(const KeyOrigin& origin, const ExtendedPublicKey& account, std::uint32_t keychain,
                            NetworkKind network);
platform::SecretBuffer wpkh_private_descriptor(const KeyOrigin& origin, const ExtendedPrivateKey& account,
                                               std::uint32_t keychain, NetworkKind network);

}  // namespace bitcoin
