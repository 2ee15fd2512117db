/*
 * Derives trees of keys from a seed and converts them to and from their 78-byte form and its
 * Base58Check text. Each derivation step runs HMAC-SHA512, keyed with the parent's chain code,
 * over key material and the child index; the left half of the output is added to the parent key
 * and the right half becomes the child's chain code. Public derivation does this with curve points
 * and private derivation with scalars, so both reach the same non-hardened children. Secret
 * intermediates are kept in buffers that are wiped, and the parsers check the header before they
 * build a key.
 */
#include "bitcoin/bip32.h"

#include <secp256k1.h>
#include <sodium.h>

#include <charconv>
#include <cstring>

#include "bitcoin/base58.h"
#include "bitcoin/hash.h"

namespace bitcoin {
namespace {

constexpr const char* DEPTH_EXCEEDED = "derivation depth exceeds 255";
constexpr const char* UNKNOWN_VERSION = "unknown extended key version";
constexpr const char* INVALID_PUBLIC_KEY_IN_KEY = "invalid public key in extended key";

std::unexpected<talvo::Error> invalid_path(std::string_view text) {
  return talvo::fail("invalid derivation path: " + std::string(text));
}

// BIP32's rare refusal of a child key: the caller moves on to the next index.
std::unexpected<talvo::Error> invalid_child(std::uint32_t index) {
  return talvo::fail("invalid child key at index " + std::to_string(index));
}

// These are written big-endian as the first four bytes, which is what makes the Base58 text start
// with xprv, xpub, tprv or tpub.
constexpr std::uint32_t version_xprv = 0x0488ade4;
constexpr std::uint32_t version_xpub = 0x0488b21e;
constexpr std::uint32_t version_tprv = 0x04358394;
constexpr std::uint32_t version_tpub = 0x043587cf;
constexpr std::size_t serialized_size = 78;

const secp256k1_context* ctx() { return secp_context(); }

// The 64 bytes of HMAC-SHA512 output, wiped when they go out of scope.
struct WipedDigest {
  // Bytes 0 to 31 are the tweak (or the master key), bytes 32 to 63 the chain code.
  std::array<std::uint8_t, 64> bytes;
  ~WipedDigest() { sodium_memzero(bytes.data(), bytes.size()); }
};

// Big-endian regardless of the host, as both the HMAC input and the serialised form need:
// 0x80000001 becomes 80 00 00 01.
void put_u32_be(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

std::uint32_t get_u32_be(const std::uint8_t* in) {
  return std::uint32_t{in[0]} << 24 | std::uint32_t{in[1]} << 16 | std::uint32_t{in[2]} << 8 | in[3];
}

Fingerprint fingerprint_of(const PublicKey& key) {
  Hash160 id = key.hash();
  return {id[0], id[1], id[2], id[3]};
}

// Version, depth, parent fingerprint and child number: the first 13 bytes of
// every serialisation.
void write_header(std::uint8_t* out, std::uint32_t version, std::uint8_t depth, const Fingerprint& parent,
                  std::uint32_t child) {
  put_u32_be(out, version);
  out[4] = depth;
  std::memcpy(out + 5, parent.data(), 4);
  put_u32_be(out + 9, child);
}

// The fixed fields ahead of the chain code, which begins at byte 13, and of the 33 key bytes,
// which begin at byte 45.
struct Header {
  std::uint32_t version;
  std::uint8_t depth;
  Fingerprint parent;
  std::uint32_t child;
};

// The exact length check comes first because the fixed offsets read here, and those the parsers
// read later, depend on it.
talvo::Result<Header> read_header(ByteView data) {
  if (data.size() != serialized_size) return talvo::fail("invalid extended key length");
  Header h{
      get_u32_be(data.data()), data[4], {data[5], data[6], data[7], data[8]}, get_u32_be(data.data() + 9)};
  // Depth zero means a master key, which has no parent and no index, so both fields have to be
  // zero.
  if (h.depth == 0 && h.parent != Fingerprint{})
    return talvo::fail("extended key of depth zero with a non-zero parent fingerprint");
  if (h.depth == 0 && h.child != 0)
    return talvo::fail("extended key of depth zero with a non-zero child number");
  return h;
}

}  // namespace

// Consumes one "/step" per round. "m" alone gives an empty path, and "m/84'/0" gives 0x80000054
// and 0. A trailing slash, as in "m/", leaves an empty step and fails.
talvo::Result<DerivationPath> parse_derivation_path(std::string_view text) {
  if (text.empty() || text[0] != 'm') return talvo::fail("derivation path must start with m");
  DerivationPath path;
  std::string_view rest = text.substr(1);
  while (!rest.empty()) {
    if (rest[0] != '/') return invalid_path(text);
    rest.remove_prefix(1);
    std::size_t end = rest.find('/');
    std::string_view step = rest.substr(0, end);
    // The next slash stays in `rest`, so the check at the top of the loop applies to every step
    // alike.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    bool is_hardened = false;
    if (!step.empty() && (step.back() == '\'' || step.back() == 'h' || step.back() == 'H')) {
      is_hardened = true;
      step.remove_suffix(1);
    }
    std::uint32_t index = 0;
    auto [ptr, ec] = std::from_chars(step.data(), step.data() + step.size(), index);
    // from_chars takes no sign or space for an unsigned value and stops at the first non-digit, so
    // the end pointer must reach the end of the step. An index of 2147483648 or more would collide
    // with the hardened bit, and leading zeros such as "00" are refused so that each index has one
    // decimal spelling.
    if (step.empty() || ec != std::errc{} || ptr != step.data() + step.size() || index >= hardened_bit ||
        (step.size() > 1 && step[0] == '0'))
      return invalid_path(text);
    path.push_back(is_hardened ? hardened(index) : index);
  }
  return path;
}

// Clears the hardened bit before printing and shows it as an apostrophe, so 0x80000054 prints as
// "84'". A path parsed with h or H therefore comes back with apostrophes.
std::string format_derivation_path(const DerivationPath& path) {
  std::string out = "m";
  for (std::uint32_t index : path) {
    out += '/' + std::to_string(index & ~hardened_bit);
    if (index & hardened_bit) out += '\'';
  }
  return out;
}

// ---- public keys ----

Fingerprint ExtendedPublicKey::fingerprint() const { return fingerprint_of(key); }

talvo::Result<ExtendedPublicKey> ExtendedPublicKey::derive_child(std::uint32_t index) const {
  // A hardened child hashes the parent's private key, which is not available here.
  if (index & hardened_bit) return talvo::fail("cannot derive a hardened child from a public key");
  // Depth is serialised in one byte, so a further step would wrap to zero and look like a master
  // key.
  if (depth == 255) return talvo::fail(DEPTH_EXCEEDED);
  // The HMAC input is the 33-byte compressed key followed by the 4-byte index.
  std::array<std::uint8_t, 37> data{};
  std::memcpy(data.data(), key.bytes().data(), 33);
  put_u32_be(data.data() + 33, index);
  WipedDigest digest{hmac_sha512(chain_code, data)};

  secp256k1_pubkey point;
  if (secp256k1_ec_pubkey_parse(ctx(), &point, key.bytes().data(), 33) != 1)
    return talvo::fail(INVALID_PUBLIC_KEY);
  // Adds the tweak times the generator to the parent point in place. It fails if the left half is
  // not below the curve order or the sum is the point at infinity.
  if (secp256k1_ec_pubkey_tweak_add(ctx(), &point, digest.bytes.data()) != 1) return invalid_child(index);
  std::array<std::uint8_t, 33> compressed{};
  std::size_t length = compressed.size();
  secp256k1_ec_pubkey_serialize(ctx(), compressed.data(), &length, &point, SECP256K1_EC_COMPRESSED);
  ExtendedPublicKey child;
  child.depth = static_cast<std::uint8_t>(depth + 1);
  child.parent_fingerprint = fingerprint();
  child.child_number = index;
  std::memcpy(child.chain_code.data(), digest.bytes.data() + 32, 32);
  child.key = *PublicKey::from_bytes(compressed);
  return child;
}

// Does the work that is the same for every child once: copying the chain code and key, and parsing
// the key into a curve point.
talvo::Result<PublicChildDeriver> PublicChildDeriver::of(const ExtendedPublicKey& parent) {
  PublicChildDeriver deriver;
  deriver.chain_code_ = parent.chain_code;
  deriver.key_ = parent.key.bytes();
  secp256k1_pubkey point;
  if (secp256k1_ec_pubkey_parse(ctx(), &point, deriver.key_.data(), deriver.key_.size()) != 1)
    return talvo::fail(INVALID_PUBLIC_KEY);
  // The parsed point is kept as raw bytes in the library's internal layout, so the sizes must
  // match. That layout is not a serialisation format and must not be stored or sent.
  static_assert(sizeof(point.data) == sizeof(deriver.point_));
  std::memcpy(deriver.point_.data(), point.data, sizeof(point.data));
  return deriver;
}

talvo::Result<std::array<std::uint8_t, PublicKey::size>> PublicChildDeriver::child_key(
    std::uint32_t index) const {
  if (index & hardened_bit) return talvo::fail("cannot derive a hardened child from a public key");
  std::array<std::uint8_t, 37> data{};
  std::memcpy(data.data(), key_.data(), key_.size());
  put_u32_be(data.data() + 33, index);
  WipedDigest digest{hmac_sha512(chain_code_, data)};
  // The tweak overwrites its point, so each call works on a fresh copy and the stored parent point
  // stays usable for the next index.
  secp256k1_pubkey point;
  std::memcpy(point.data, point_.data(), sizeof(point.data));
  if (secp256k1_ec_pubkey_tweak_add(ctx(), &point, digest.bytes.data()) != 1) return invalid_child(index);
  std::array<std::uint8_t, PublicKey::size> compressed{};
  std::size_t length = compressed.size();
  secp256k1_ec_pubkey_serialize(ctx(), compressed.data(), &length, &point, SECP256K1_EC_COMPRESSED);
  return compressed;
}

// Walks down one level per index and stops at the first failure. An empty path returns a copy of
// this key.
talvo::Result<ExtendedPublicKey> ExtendedPublicKey::derive_path(const DerivationPath& path) const {
  ExtendedPublicKey current = *this;
  for (std::uint32_t index : path) {
    auto next = current.derive_child(index);
    if (!next) return next;
    current = *next;
  }
  return current;
}

// The layout is 13 header bytes, 32 of chain code and 33 of compressed key, 78 in all. Every
// network other than Bitcoin gets the tpub version.
Bytes ExtendedPublicKey::serialize(NetworkKind network) const {
  Bytes out(serialized_size);
  write_header(out.data(), network == NetworkKind::Bitcoin ? version_xpub : version_tpub, depth,
               parent_fingerprint, child_number);
  std::memcpy(out.data() + 13, chain_code.data(), 32);
  std::memcpy(out.data() + 45, key.bytes().data(), 33);
  return out;
}

std::string ExtendedPublicKey::to_base58(NetworkKind network) const {
  return encode_base58check(serialize(network));
}

// ---- private keys ----

SecretChainCode::~SecretChainCode() { sodium_memzero(data(), size()); }

// The left half of the digest becomes the master key and the right half its chain code. A left
// half that is not a valid private key makes the seed unusable, as there is no index to move on
// from.
talvo::Result<ExtendedPrivateKey> ExtendedPrivateKey::from_seed(ByteView seed) {
  if (seed.size() < 16 || seed.size() > 64) return talvo::fail("seed must be 16 to 64 bytes");
  WipedDigest digest{hmac_sha512(as_bytes("Bitcoin seed"), seed)};
  auto key = PrivateKey::from_bytes(ByteView(digest.bytes).first(32));
  if (!key) return talvo::fail("seed gives an invalid master key");
  ExtendedPrivateKey master{0, {}, 0, {}, std::move(*key)};
  std::memcpy(master.chain_code.data(), digest.bytes.data() + 32, 32);
  return master;
}

// Keeps the depth, parent, child number and chain code, so the public key takes the same place in
// the tree and its non-hardened children match the private ones.
ExtendedPublicKey ExtendedPrivateKey::to_public() const {
  return {depth, parent_fingerprint, child_number, chain_code, key.public_key()};
}

Fingerprint ExtendedPrivateKey::fingerprint() const { return fingerprint_of(key.public_key()); }

talvo::Result<ExtendedPrivateKey> ExtendedPrivateKey::derive_child(std::uint32_t index) const {
  if (depth == 255) return talvo::fail(DEPTH_EXCEEDED);
  platform::SecretBuffer data(37);
  // Both forms fill 33 bytes: a zero and the 32-byte private key for a hardened child, the
  // compressed public key otherwise. The zero byte keeps the index at offset 33 in either case.
  if (index & hardened_bit) {
    (void)data.push_back(0);
    (void)data.append(key.bytes());
  } else {
    (void)data.append(key.public_key().view());
  }
  std::array<std::uint8_t, 4> number{};
  put_u32_be(number.data(), index);
  (void)data.append(number);
  WipedDigest digest{hmac_sha512(chain_code, data.span())};

  // The tweak is added in place, modulo the curve order, so it must work on a copy and leave this
  // key unchanged.
  platform::SecretBuffer child_secret = platform::SecretBuffer::copy_of(key.bytes());
  // Fails when IL is not below the curve order or the sum is zero: BIP32 then
  // says to move on to the next index.
  if (secp256k1_ec_seckey_tweak_add(ctx(), child_secret.data(), digest.bytes.data()) != 1)
    return invalid_child(index);
  auto child_key = PrivateKey::from_bytes(child_secret.span());
  if (!child_key) return std::unexpected(child_key.error());
  ExtendedPrivateKey child{
      static_cast<std::uint8_t>(depth + 1), fingerprint(), index, {}, std::move(*child_key)};
  std::memcpy(child.chain_code.data(), digest.bytes.data() + 32, 32);
  return child;
}

talvo::Result<ExtendedPrivateKey> ExtendedPrivateKey::derive_path(const DerivationPath& path) const {
  // Starts from a clone because this method is const, and each level then replaces `current` by a
  // move.
  ExtendedPrivateKey current = clone();
  for (std::uint32_t index : path) {
    auto next = current.derive_child(index);
    if (!next) return next;
    current = std::move(*next);
  }
  return current;
}

// Rebuilds the private key from its bytes. The result is dereferenced unchecked, which relies on
// `key` already holding a valid key.
ExtendedPrivateKey ExtendedPrivateKey::clone() const {
  return {depth, parent_fingerprint, child_number, chain_code, *PrivateKey::from_bytes(key.bytes())};
}

platform::SecretBuffer ExtendedPrivateKey::serialize(NetworkKind network) const {
  platform::SecretBuffer out(serialized_size);
  (void)out.resize(serialized_size);
  write_header(out.data(), network == NetworkKind::Bitcoin ? version_xprv : version_tprv, depth,
               parent_fingerprint, child_number);
  std::memcpy(out.data() + 13, chain_code.data(), 32);
  // The private key is 32 bytes in a 33-byte field, so a zero byte goes in front of it.
  out.data()[45] = 0;
  std::memcpy(out.data() + 46, key.bytes().data(), 32);
  return out;
}

platform::SecretBuffer ExtendedPrivateKey::to_base58(NetworkKind network) const {
  platform::SecretBuffer raw = serialize(network);
  // The encoder returns an ordinary string, so its characters are copied to a secret buffer and
  // then wiped in place.
  std::string text = encode_base58check(raw.span());
  platform::SecretBuffer out = platform::SecretBuffer::copy_of(text);
  sodium_memzero(text.data(), text.size());
  return out;
}

// ---- parsing ----

talvo::Result<ParsedExtendedPrivateKey> parse_extended_private_key(std::string_view text) {
  auto decoded = decode_base58check(text, serialized_size);
  if (!decoded) return std::unexpected(decoded.error());
  // The decoded bytes move to wiped storage before any check, so that the early returns below
  // leave no plain copy in `decoded`.
  platform::SecretBuffer data = platform::SecretBuffer::copy_of(*decoded);
  sodium_memzero(decoded->data(), decoded->size());
  auto header = read_header(data.span());
  if (!header) return std::unexpected(header.error());
  NetworkKind network;
  // A public version gets its own message, so that a user who pasted the wrong kind of key is told
  // so.
  if (header->version == version_xprv)
    network = NetworkKind::Bitcoin;
  else if (header->version == version_tprv)
    network = NetworkKind::Signet;
  else if (header->version == version_xpub || header->version == version_tpub)
    return talvo::fail("extended key is public, not private");
  else
    return talvo::fail(UNKNOWN_VERSION);
  // This byte pads the key field and must be zero.
  if (data.data()[45] != 0) return talvo::fail("invalid private key prefix in extended key");
  auto key = PrivateKey::from_bytes(data.span().subspan(46, 32));
  if (!key) return talvo::fail("invalid private key in extended key");
  ExtendedPrivateKey out{header->depth, header->parent, header->child, {}, std::move(*key)};
  std::memcpy(out.chain_code.data(), data.data() + 13, 32);
  return ParsedExtendedPrivateKey{std::move(out), network};
}

// Mirrors the private parser, but the data is public and needs no wiping.
talvo::Result<ParsedExtendedPublicKey> parse_extended_public_key(std::string_view text) {
  auto data = decode_base58check(text, serialized_size);
  if (!data) return std::unexpected(data.error());
  auto header = read_header(*data);
  if (!header) return std::unexpected(header.error());
  NetworkKind network;
  if (header->version == version_xpub)
    network = NetworkKind::Bitcoin;
  else if (header->version == version_tpub)
    network = NetworkKind::Signet;
  else if (header->version == version_xprv || header->version == version_tprv)
    return talvo::fail("extended key is private, not public");
  else
    return talvo::fail(UNKNOWN_VERSION);
  // The key field holds a compressed point, whose first byte is 0x02 or 0x03 for an even or odd y
  // coordinate.
  std::uint8_t prefix = (*data)[45];
  if (prefix != 0x02 && prefix != 0x03) return talvo::fail(INVALID_PUBLIC_KEY_IN_KEY);
  auto key = PublicKey::from_bytes(ByteView(*data).subspan(45, 33));
  if (!key) return talvo::fail(INVALID_PUBLIC_KEY_IN_KEY);
  ExtendedPublicKey out{header->depth, header->parent, header->child, {}, *key};
  std::memcpy(out.chain_code.data(), data->data() + 13, 32);
  return ParsedExtendedPublicKey{out, network};
}

}  // namespace bitcoin
