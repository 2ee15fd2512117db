/*
 * Converts between address text and output scripts in both directions. Parsing picks SegWit or
 * Base58Check from the text's prefix, decodes it, checks the network and builds the script. The
 * reverse direction matches the script's exact byte layout and encodes the hash or program found
 * in it. Parse failures go through shared helpers that quote a shortened, printable form of the
 * address.
 */
#include "bitcoin/address.h"

#include <algorithm>
#include <cstring>

#include "bitcoin/base58.h"
#include "bitcoin/bech32.h"
#include "bitcoin/script.h"

namespace bitcoin {
namespace {

constexpr std::uint8_t mainnet_pubkey_version = 0x00;
constexpr std::uint8_t mainnet_script_version = 0x05;
constexpr std::uint8_t testnet_pubkey_version = 0x6f;
constexpr std::uint8_t testnet_script_version = 0xc4;

// Every network other than Bitcoin shares the testnet byte, so these addresses cannot tell test
// networks apart.
std::uint8_t pubkey_version(NetworkKind n) {
  return n == NetworkKind::Bitcoin ? mainnet_pubkey_version : testnet_pubkey_version;
}
std::uint8_t script_version(NetworkKind n) {
  return n == NetworkKind::Bitcoin ? mainnet_script_version : testnet_script_version;
}

// Addresses come from users and clipboards: keep them short in error texts.
std::string printable(std::string_view address) {
  constexpr std::size_t limit = 100;
  std::string out;
  for (char c : address.substr(0, limit)) {
    auto u = static_cast<unsigned char>(c);
    out.push_back(u >= 32 && u < 127 ? c : '?');
  }
  if (address.size() > limit) out += "...";
  return out;
}

std::unexpected<talvo::Error> invalid(std::string_view address, const std::string& reason) {
  return talvo::fail("invalid address \"" + printable(address) + "\": " + reason);
}

std::unexpected<talvo::Error> wrong_network(std::string_view address, NetworkKind network) {
  return talvo::fail("address \"" + printable(address) + "\" is not valid on the " +
                     std::string(network_name(network)) + " network");
}

bool looks_like_bech32(std::string_view address) {
  // The last '1' is the separator, because bech32's data characters do not include '1'.
  std::size_t separator = address.rfind('1');
  if (separator == std::string_view::npos) return false;
  std::string hrp;
  for (char c : address.substr(0, separator))
    hrp.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  // "bcrt" is listed so that a regtest address goes to the SegWit decoder and not to Base58, where
  // its error would mislead.
  return hrp == "bc" || hrp == "tb" || hrp == "bcrt";
}

talvo::Result<Bytes> parse_segwit(std::string_view address, NetworkKind network) {
  auto decoded = decode_segwit_address(address);
  if (!decoded) return invalid(address, decoded.error().message);
  // The network is compared only after decoding succeeds, so a mistyped address is reported as
  // invalid and not as belonging elsewhere.
  if (decoded->hrp != bech32_hrp(network)) return wrong_network(address, network);
  return witness_program_script(decoded->witness.version, decoded->witness.program);
}

talvo::Result<Bytes> parse_base58(std::string_view address, NetworkKind network) {
  // 21 is one version byte plus a 20-byte hash. The limit refuses longer payloads; the size check
  // below catches shorter ones, which would leave part of the hash unset.
  auto payload = decode_base58check(address, 21);
  if (!payload) return invalid(address, payload.error().message);
  if (payload->size() != 21) return invalid(address, "wrong payload length");
  Hash160 hash;
  std::copy(payload->begin() + 1, payload->end(), hash.begin());
  std::uint8_t version = (*payload)[0];
  if (version == pubkey_version(network)) return p2pkh_script(hash);
  if (version == script_version(network)) return p2sh_script(hash);
  // This network's own versions have returned already, so a known byte here belongs to the other
  // side: 0x6f while on Bitcoin gives the wrong-network text.
  if (version == mainnet_pubkey_version || version == mainnet_script_version ||
      version == testnet_pubkey_version || version == testnet_script_version)
    return wrong_network(address, network);
  return invalid(address, "unknown address version");
}

}  // namespace

talvo::Result<Bytes> parse_address(std::string_view address, NetworkKind network) {
  if (address.empty()) return talvo::fail("address is empty");
  // A SegWit address is recognised by its human-readable part; legacy
  // addresses start with 1, 3, m, n or 2 and can never begin with one.
  if (looks_like_bech32(address)) return parse_segwit(address, network);
  return parse_base58(address, network);
}

std::string p2wpkh_address(const PublicKey& key, NetworkKind network) {
  Hash160 hash = key.hash();
  return encode_segwit_address(bech32_hrp(network), {0, Bytes(hash.begin(), hash.end())});
}

std::optional<std::string> address_from_script(ByteView script, NetworkKind network) {
  if (auto witness = witness_program_of(script)) {
    std::size_t size = witness->program.size();
    // Version 0 defines only 20-byte (P2WPKH) and 32-byte (P2WSH) programs; other lengths have no
    // address.
    if (witness->version == 0 && size != 20 && size != 32) return std::nullopt;
    return encode_segwit_address(bech32_hrp(network),
                                 {witness->version, Bytes(witness->program.begin(), witness->program.end())});
  }
  Bytes payload;
  // P2PKH is three leading bytes, the hash at 3 to 22, and two closing opcodes. The size is tested
  // first, so the indexing stays in range.
  if (script.size() == 25 && script[0] == op::OP_DUP && script[1] == op::OP_HASH160 && script[2] == 20 &&
      script[23] == op::OP_EQUALVERIFY && script[24] == op::OP_CHECKSIG) {
    payload.push_back(pubkey_version(network));
    payload.insert(payload.end(), script.begin() + 3, script.begin() + 23);
  } else if (script.size() == 23 && script[0] == op::OP_HASH160 && script[1] == 20 &&
             script[22] == op::OP_EQUAL) {
    // P2SH has two leading bytes, so its hash sits at 2 to 21.
    payload.push_back(script_version(network));
    payload.insert(payload.end(), script.begin() + 2, script.begin() + 22);
  } else {
    return std::nullopt;
  }
  return encode_base58check(payload);
}

}  // namespace bitcoin
