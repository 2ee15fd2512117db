/*
 * Checks hierarchical key derivation against the published BIP32 and BIP84 vectors, and path
 * parsing, refusals and the wiping of a destroyed key with cases of its own. The usual route runs
 * from a seed to the master key and along a parsed path to a descendant, whose base58 text is
 * compared. Public keys are reached both by converting the private key and by deriving from a
 * parent's public key, and the two must agree. The BIP84 keys carry other version bytes, so
 * with_version rewrites them before they are parsed.
 */
#include "bitcoin/bip32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "bitcoin/address.h"
#include "bitcoin/base58.h"
#include "test_vectors.h"

namespace bitcoin {
namespace {

using testing::hex_bytes;
using testing::load_vectors;

TEST(Bip32, ValidVectorsDeriveEveryChain) {
  auto v = load_vectors("bip32.json")["valid"];
  ASSERT_EQ(v.size(), 4u);
  int chains = 0;
  for (const auto& vector : v) {
    auto master = ExtendedPrivateKey::from_seed(hex_bytes(vector["seed_hex"]));
    ASSERT_TRUE(master);
    // These hold the entry before the current one and start empty for each vector. They serve as
    // the parent in the public derivation below, which relies on the file listing a chain right
    // after its parent, as with m/0' and then m/0'/1.
    std::string previous_chain, previous_pub;
    for (const auto& chain : vector["chains"]) {
      std::string name = chain["chain"];
      auto path = parse_derivation_path(name);
      ASSERT_TRUE(path) << name;
      // The name must survive the round trip, so the file has to mark hardened steps the way the
      // formatter writes them.
      EXPECT_EQ(format_derivation_path(*path), name);
      // Derived from the master for each chain, not from the previous entry, so an error in one
      // chain does not carry into the next.
      auto key = master->derive_path(*path);
      ASSERT_TRUE(key) << name;
      EXPECT_EQ(key->to_base58(NetworkKind::Bitcoin).as_string_view(), chain["ext_prv"].get<std::string>())
          << name;
      EXPECT_EQ(key->to_public().to_base58(NetworkKind::Bitcoin), chain["ext_pub"].get<std::string>())
          << name;

      // Parsing gives back the same key.
      auto parsed_prv = parse_extended_private_key(chain["ext_prv"].get<std::string>());
      ASSERT_TRUE(parsed_prv) << name;
      EXPECT_EQ(parsed_prv->network, NetworkKind::Bitcoin);
      EXPECT_EQ(parsed_prv->key.to_base58(NetworkKind::Bitcoin).as_string_view(),
                chain["ext_prv"].get<std::string>());
      auto parsed_pub = parse_extended_public_key(chain["ext_pub"].get<std::string>());
      ASSERT_TRUE(parsed_pub) << name;
      EXPECT_EQ(parsed_pub->key.to_base58(NetworkKind::Bitcoin), chain["ext_pub"].get<std::string>());

      // A non-hardened last step is derived from the parent's public key too.
      if (!path->empty() && !(path->back() & hardened_bit) && !previous_chain.empty() &&
          name.starts_with(previous_chain)) {
        // Only the public text of the previous entry is used here, so the child is reached without
        // help from a private key.
        auto parent = parse_extended_public_key(previous_pub);
        ASSERT_TRUE(parent);
        auto child = parent->key.derive_child(path->back());
        ASSERT_TRUE(child);
        EXPECT_EQ(child->to_base58(NetworkKind::Bitcoin), chain["ext_pub"].get<std::string>()) << name;
        // The scan's deriver gives the same key.
        auto deriver = PublicChildDeriver::of(parent->key);
        ASSERT_TRUE(deriver);
        // The deriver returns the bare public key without chain code, depth or fingerprint, so its
        // bytes are compared with the child's key and not with base58 text.
        auto key_only = deriver->child_key(path->back());
        ASSERT_TRUE(key_only);
        EXPECT_EQ(*key_only, child->key.bytes()) << name;
      }
      previous_chain = name;
      previous_pub = chain["ext_pub"];
      ++chains;
    }
  }
  // Guards against a vector with a missing or shortened chain list, whose loop would pass without
  // checking anything.
  EXPECT_EQ(chains, 17);
}

TEST(Bip32, EveryInvalidKeyOfVector5IsRejected) {
  auto v = load_vectors("bip32.json")["invalid"];
  int keys = 0;
  for (const auto& vector : v) {
    for (const auto& entry : vector["invalid_keys"]) {
      std::string key = entry["key"];
      std::string reason = entry["reason"];
      // Both parsers get each string. The private parser refuses even a well-formed xpub, for
      // being the wrong kind, so its refusal alone would not show that the listed flaw is noticed.
      EXPECT_FALSE(parse_extended_private_key(key)) << reason << ": " << key;
      EXPECT_FALSE(parse_extended_public_key(key)) << reason << ": " << key;
      ++keys;
    }
  }
  EXPECT_EQ(keys, 16);
}

// A key written for Signet starts with tprv or tpub, and parsing must recover the network from
// that text along with the position of the key in the tree.
TEST(Bip32, TestNetworkVersions) {
  auto master = ExtendedPrivateKey::from_seed(hex_bytes("009e604a6e419cd6a010ed980eea3d8a"));
  ASSERT_TRUE(master);
  auto account = master->derive_path(*parse_derivation_path("m/84h/1h/0h"));
  ASSERT_TRUE(account);
  auto tprv = account->to_base58(NetworkKind::Signet);
  std::string tpub = account->to_public().to_base58(NetworkKind::Signet);
  EXPECT_TRUE(tprv.as_string_view().starts_with("tprv"));
  EXPECT_TRUE(tpub.starts_with("tpub"));
  auto parsed_prv = parse_extended_private_key(tprv.as_string_view());
  ASSERT_TRUE(parsed_prv);
  EXPECT_EQ(parsed_prv->network, NetworkKind::Signet);
  // Three steps below the master, the last of them 0h; its number is stored with the hardened bit
  // set, so it is compared with hardened(0) and not 0.
  EXPECT_EQ(parsed_prv->key.depth, 3);
  EXPECT_EQ(parsed_prv->key.child_number, hardened(0));
  // The fingerprint is that of the direct parent, one step up the path. The ' mark here and the h
  // above stand for the same hardened step.
  EXPECT_EQ(parsed_prv->key.parent_fingerprint,
            master->derive_path(*parse_derivation_path("m/84'/1'"))->fingerprint());
  auto parsed_pub = parse_extended_public_key(tpub);
  ASSERT_TRUE(parsed_pub);
  EXPECT_EQ(parsed_pub->network, NetworkKind::Signet);
  EXPECT_EQ(parsed_pub->key.key, account->key.public_key());
  // A key of the other kind is recognised and named as such, not reported as a malformed string.
  EXPECT_EQ(parse_extended_public_key(tprv.as_string_view()).error().message,
            "extended key is private, not public");
  EXPECT_EQ(parse_extended_private_key(tpub).error().message, "extended key is public, not private");
}

TEST(Bip32, PathParsing) {
  struct Case {
    const char* text;
    bool valid;
    DerivationPath path;
  };
  // A plain index must stay below 2^31, as the top bit marks a hardened step: 2147483647' becomes
  // 0x7fffffff with that bit set, 0xffffffff, while 2147483648 is refused. The marks ', h and H
  // are equal. A path needs its leading m, and an empty step, a doubled mark or a leading zero is
  // refused.
  const Case cases[] = {
      {"m", true, {}},
      {"m/84'/0'/0'/0", true, {hardened(84), hardened(0), hardened(0), 0}},
      {"m/84h/1H/0h/1", true, {hardened(84), hardened(1), hardened(0), 1}},
      {"m/2147483647'", true, {0xffffffffu}},
      {"m/2147483648", false, {}},
      {"", false, {}},
      {"84'/0'", false, {}},
      {"m/", false, {}},
      {"m//1", false, {}},
      {"m/1x", false, {}},
      {"m/-1", false, {}},
      {"m/1''", false, {}},
      {"m/01", false, {}},
  };
  for (const auto& c : cases) {
    auto path = parse_derivation_path(c.text);
    EXPECT_EQ(path.has_value(), c.valid) << c.text;
    if (path && c.valid) {
      EXPECT_EQ(*path, c.path) << c.text;
    }
  }
}

TEST(Bip32, PublicDerivationRefusesHardenedSteps) {
  auto master = ExtendedPrivateKey::from_seed(hex_bytes("009e604a6e419cd6a010ed980eea3d8a"));
  // A hardened child is computed from the parent's private key, so neither public route can
  // produce one.
  EXPECT_FALSE(master->to_public().derive_child(hardened(0)));
  EXPECT_FALSE(PublicChildDeriver::of(master->to_public())->child_key(hardened(0)));
  // BIP32 seeds are 16 to 64 bytes long; these two lie one byte outside either end.
  EXPECT_FALSE(ExtendedPrivateKey::from_seed(Bytes(15, 1)));
  EXPECT_FALSE(ExtendedPrivateKey::from_seed(Bytes(65, 1)));
}

// The chain code of a private key is as secret as the key: the storage of a
// destroyed extended private key holds none of it.
TEST(Bip32, DestroyedPrivateKeyLeavesNoChainCode) {
  auto master = ExtendedPrivateKey::from_seed(hex_bytes("009e604a6e419cd6a010ed980eea3d8a"));
  ASSERT_TRUE(master);
  auto child = master->derive_child(hardened(0));
  ASSERT_TRUE(child);
  // Copied before the move below, which may leave child without its chain code.
  const ChainCode expected = child->chain_code;
  // The final check looks for zeros, so a chain code that was zero from the start would prove
  // nothing.
  ASSERT_NE(expected, ChainCode{});
  // The object is built in an array that outlives it, so its bytes can still be looked at once the
  // destructor has run. The alignment is needed for placing the object there.
  alignas(ExtendedPrivateKey) unsigned char storage[sizeof(ExtendedPrivateKey)];
  auto* key = new (storage) ExtendedPrivateKey(std::move(*child));
  // The position is worked out while the object is alive, as its members may not be used after
  // destruction. The comparison that follows confirms that the chain code really sits at this
  // offset.
  const auto offset = reinterpret_cast<unsigned char*>(key->chain_code.data()) - storage;
  ASSERT_EQ(std::memcmp(storage + offset, expected.data(), expected.size()), 0);
  // Called by hand because placement new has no matching delete here; the array would otherwise go
  // out of scope without the destructor running.
  key->~ExtendedPrivateKey();
  const unsigned char* left = storage + offset;
  EXPECT_TRUE(std::all_of(left, left + expected.size(), [](unsigned char b) { return b == 0; }));
}

// BIP84 publishes its keys with zprv/zpub versions: swap in the xprv/xpub
// versions (same key material) to check our derivation and addresses.
std::string with_version(const std::string& key, std::uint32_t version) {
  // 78 bytes is the length of a serialised extended key without its checksum; the version is the
  // first four of them.
  auto data = decode_base58check(key, 78);
  EXPECT_TRUE(data);
  // The version goes in with its high byte first: 0x0488ade4 is shifted by 24, 16, 8 and 0 to give
  // 04, 88, ad, e4. The old checksum covered the old version, so the data is encoded anew with a
  // fresh one.
  for (int i = 0; i < 4; ++i) (*data)[i] = static_cast<std::uint8_t>(version >> (24 - 8 * i));
  return encode_base58check(*data);
}

TEST(Bip32, Bip84AccountKeysAndAddresses) {
  auto v = load_vectors("bip84.json");
  // A check of the vector file itself: with_version overwrites the first four bytes without
  // looking at what they were.
  EXPECT_EQ(v["version_bytes"]["zprv"], "04b2430c");
  EXPECT_EQ(v["version_bytes"]["zpub"], "04b24746");
  auto root = parse_extended_private_key(with_version(v["rootpriv_zprv"], 0x0488ade4));
  ASSERT_TRUE(root);
  EXPECT_EQ(root->key.to_public().to_base58(NetworkKind::Bitcoin),
            with_version(v["rootpub_zpub"], 0x0488b21e));

  // The account is derived from the private root, since its path has hardened steps. The public
  // half taken from it is then used for the addresses below.
  auto account = root->key.derive_path(*parse_derivation_path(v["account0"]["path"].get<std::string>()));
  ASSERT_TRUE(account);
  EXPECT_EQ(account->to_base58(NetworkKind::Bitcoin).as_string_view(),
            with_version(v["account0"]["xpriv_zprv"], 0x0488ade4));
  ExtendedPublicKey account_pub = account->to_public();
  EXPECT_EQ(account_pub.to_base58(NetworkKind::Bitcoin),
            with_version(v["account0"]["xpub_zpub"], 0x0488b21e));

  ASSERT_EQ(v["addresses"].size(), 3u);
  for (const auto& entry : v["addresses"]) {
    auto path = parse_derivation_path(entry["path"].get<std::string>());
    ASSERT_TRUE(path);
    auto key = root->key.derive_path(*path);
    ASSERT_TRUE(key);
    EXPECT_EQ(to_hex(key->key.public_key().bytes()), entry["pubkey"].get<std::string>());
    // The private key is compared as raw bytes, because the file gives it in WIF, a different text
    // form from the extended keys above.
    auto wif = decode_wif(entry["privkey_wif"].get<std::string>());
    ASSERT_TRUE(wif);
    EXPECT_EQ(to_hex(wif->key.bytes()), to_hex(key->key.bytes()));
    EXPECT_EQ(p2wpkh_address(key->key.public_key(), NetworkKind::Bitcoin),
              entry["address"].get<std::string>());
    // The watch-only road: account xpub, then the two non-hardened steps.
    DerivationPath tail(path->end() - 2, path->end());
    // For a path such as m/84'/0'/0'/0/1 the tail is {0, 1}; the hardened steps before it are
    // already contained in account_pub.
    auto from_public = account_pub.derive_path(tail);
    ASSERT_TRUE(from_public);
    EXPECT_EQ(from_public->key, key->key.public_key());
  }
}

}  // namespace
}  // namespace bitcoin
