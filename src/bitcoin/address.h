// Bitcoin addresses: parsing of every standard form into its output script,
// checked against the wallet's network, and the text form of scripts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bitcoin/bytes.h"
#include "bitcoin/keys.h"
#include "bitcoin/network.h"
#include "platform/result.h"

namespace bitcoin {

// P2PKH and P2SH (Base58Check), SegWit v0 P2WPKH/P2WSH (bech32) and SegWit v1
// and above, taproot included (bech32m). Signet takes the test-network forms
// (m/n and 2 prefixes, hrp tb); regtest addresses are refused on both
// networks. The text is taken as given: callers trim typed input first.
// Errors name the address; a well-formed address of another network is
// refused with a text naming the wallet's network too.
talvo::Result<Bytes> parse_address(std::string_view address, NetworkKind network);

// The bech32 P2WPKH address of a public key.
std::string p2wpkh_address(const PublicKey& key, NetworkKind network);

// The address of a standard output script, or nullopt for scripts without one.
std::optional<std::string> address_from_script(ByteView script, NetworkKind network);

}  // namespace bitcoin
