/*
 * Creates or checks a recovery phrase and derives the keys and scripts of a wallet from it.
 * Derivation runs from phrase to seed, master key, account and two keychains, and the first
 * failure ends it. The private keychain keys go into the wallet's keys, while its chain part
 * receives only script functions made from the public halves. Revealing addresses is a separate
 * step that changes the built wallet.
 */
#include "wallet/lifecycle.h"

#include "bitcoin/address.h"
#include "bitcoin/hash.h"
#include "bitcoin/script.h"
#include "platform/secure_random.h"
#include "platform/white_space.h"

namespace wallet {
namespace {

constexpr std::uint32_t account_index = 0;
// Both chain numbers are derived unhardened, so the descriptors can reach either keychain from the
// account's public key alone.
constexpr std::uint32_t external_chain = 0;
constexpr std::uint32_t internal_chain = 1;

}  // namespace

talvo::Result<platform::SecretBuffer> generate_recovery_phrase() {
  platform::SecretBuffer entropy(32);
  (void)entropy.resize(32);
  // The span must already cover 32 bytes, hence the resize before it. These 256 bits plus 8
  // checksum bits make 264, which is 24 words of 11 bits.
  platform::fill_secure_random(entropy.span());
  auto phrase = bitcoin::mnemonic_from_entropy(entropy.span());
  if (!phrase) return talvo::fail("mnemonic generation failed: " + phrase.error().message);
  return std::move(*phrase);
}

talvo::Result<platform::SecretBuffer> validate_recovery_phrase(std::string_view typed) {
  std::vector<std::string_view> words = platform::split_at_white_space(typed);
  std::size_t count = words.size();
  // BIP39 allows just these lengths, from 128 to 256 bits of entropy in steps of 32.
  if (count != 12 && count != 15 && count != 18 && count != 21 && count != 24)
    return talvo::fail("recovery phrase must contain 12, 15, 18, 21, or 24 BIP39 words");
  // The typed size is enough room: each gap between words held at least one byte of white space
  // and is replaced by a single space.
  platform::SecretBuffer joined(typed.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) (void)joined.push_back(' ');
    (void)joined.append(words[i]);
  }
  auto mnemonic = bitcoin::parse_mnemonic(joined.as_string_view());
  if (!mnemonic) return std::unexpected(mnemonic.error());
  return std::move(mnemonic->phrase);
}

chain::ScriptSource keychain_scripts(const bitcoin::ExtendedPublicKey& keychain) {
  // A scan derives thousands of scripts: the keychain's point is parsed once.
  auto deriver = bitcoin::PublicChildDeriver::of(keychain);
  // The closure owns the deriver, so it does not depend on `keychain` staying alive. If the
  // deriver could not be made, every index yields the empty script.
  return [deriver = std::move(deriver)](std::uint32_t index) {
    auto child = deriver ? deriver->child_key(index) : std::unexpected(deriver.error());
    // An index with no valid key (odds about 2^-127) gets a script nobody can
    // pay to, so it never matches.
    if (!child) return bitcoin::Bytes{};
    return bitcoin::p2wpkh_script(bitcoin::hash160(*child));
  };
}

talvo::Result<LoadedWallet> build_wallet(const bitcoin::Mnemonic& phrase, bitcoin::NetworkKind network) {
  auto seed = bitcoin::mnemonic_to_seed(phrase, "");
  if (!seed) return std::unexpected(seed.error());
  auto master = bitcoin::ExtendedPrivateKey::from_seed(seed->span());
  if (!master) return std::unexpected(master.error());
  // All three account levels are hardened, so they can be derived only from the private master
  // key.
  bitcoin::DerivationPath account_path{bitcoin::hardened(84), bitcoin::hardened(bitcoin::coin_type(network)),
                                       bitcoin::hardened(account_index)};
  auto account = master->derive_path(account_path);
  if (!account) return std::unexpected(account.error());
  auto external = account->derive_child(external_chain);
  if (!external) return std::unexpected(external.error());
  auto internal = account->derive_child(internal_chain);
  if (!internal) return std::unexpected(internal.error());

  bitcoin::KeyOrigin origin{master->fingerprint(), account_path};
  bitcoin::ExtendedPublicKey account_public = account->to_public();
  // The public halves must be taken before the private keys are moved into WalletKeys below.
  bitcoin::ExtendedPublicKey external_public = external->to_public();
  bitcoin::ExtendedPublicKey internal_public = internal->to_public();
  WalletKeys keys{origin, std::move(*external), std::move(*internal),
                  bitcoin::wpkh_descriptor(origin, account_public, external_chain, network),
                  bitcoin::wpkh_descriptor(origin, account_public, internal_chain, network)};
  // The chain part can recognise the wallet's outputs but holds nothing to sign with.
  chain::Wallet chain(network, keychain_scripts(external_public), keychain_scripts(internal_public));
  return LoadedWallet{std::move(keys), std::move(chain), network};
}

// Each call advances both keychains, so calling it again on the same wallet gives later addresses.
FirstAddresses reveal_first_addresses(LoadedWallet& wallet) {
  auto receive = wallet.chain.reveal_next(chain::Keychain::External);
  auto change = wallet.chain.reveal_next(chain::Keychain::Internal);
  // P2WPKH scripts always have an address.
  return {bitcoin::address_from_script(receive.second, wallet.network).value_or(""),
          bitcoin::address_from_script(change.second, wallet.network).value_or("")};
}

}  // namespace wallet
