/*
 * Checks descriptor checksums against fixed values, then the external and internal wallet
 * descriptors built from a key derived from a seed. The first test pins the checksum itself. The
 * second can therefore cut off the last nine characters, a '#' and eight checksum characters,
 * compare only the body as text, and leave the tail to strip_descriptor_checksum.
 */
#include "bitcoin/descriptor.h"

#include <gtest/gtest.h>

#include "test_vectors.h"

namespace bitcoin {
namespace {

using testing::hex_bytes;

// BIP380's example and a pkh() checksum published alongside it.
TEST(Descriptor, PublishedChecksums) {
  EXPECT_EQ(descriptor_checksum("raw(deadbeef)"), "89f8spxm");
  EXPECT_EQ(descriptor_checksum("pkh(0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798)"),
            "e48zzw02");
  EXPECT_EQ(*strip_descriptor_checksum("raw(deadbeef)#89f8spxm"), "raw(deadbeef)");
  // One changed letter, deedbeef for deadbeef, keeps the text well formed, so only the checksum
  // comparison can refuse it.
  EXPECT_EQ(strip_descriptor_checksum("raw(deedbeef)#89f8spxm").error().message,
            "invalid descriptor checksum");
  EXPECT_EQ(strip_descriptor_checksum("raw(deadbeef)").error().message, "descriptor has no checksum");
  // The two UTF-8 bytes of an accented letter lie outside the descriptor character set, so there
  // is no checksum to return.
  EXPECT_FALSE(descriptor_checksum("raw(\xc3\xa9)"));
}

TEST(Descriptor, WalletKeychains) {
  auto master = ExtendedPrivateKey::from_seed(hex_bytes("009e604a6e419cd6a010ed980eea3d8a"));
  ASSERT_TRUE(master);
  DerivationPath path{hardened(84), hardened(1), hardened(0)};
  auto account = master->derive_path(path);
  ASSERT_TRUE(account);
  KeyOrigin origin{master->fingerprint(), path};
  std::string external = wpkh_descriptor(origin, account->to_public(), 0, NetworkKind::Signet);
  std::string tpub = account->to_public().to_base58(NetworkKind::Signet);
  EXPECT_EQ(external.substr(0, external.size() - 9), "wpkh([3442193e/84'/1'/0']" + tpub + "/0/*)");
  EXPECT_TRUE(strip_descriptor_checksum(external));

  auto internal = wpkh_private_descriptor(origin, *account, 1, NetworkKind::Signet);
  std::string_view text = internal.as_string_view();
  EXPECT_TRUE(text.starts_with("wpkh([3442193e/84'/1'/0']tprv"));
  EXPECT_TRUE(text.substr(0, text.size() - 9).ends_with("/1/*)"));
  EXPECT_TRUE(strip_descriptor_checksum(text));
}

}  // namespace
}  // namespace bitcoin
