// From a recovery phrase to a wallet: new phrases, typed phrases for a
// restore, the BIP84 wallet of a phrase, and its first addresses.
#pragma once

#include <string>
#include <string_view>

#include "bitcoin/bip39.h"
#include "bitcoin/network.h"
#include "platform/result.h"
#include "platform/secret_buffer.h"
#include "wallet/loaded_wallet.h"

namespace wallet {

// 24 words from 32 bytes of operating-system randomness.
talvo::Result<platform::SecretBuffer> generate_recovery_phrase();

// Splits typed text at Unicode white space, checks the word count (12, 15,
// 18, 21 or 24) before looking at any word, and parses the words as a BIP39
// phrase. Returns the phrase with single spaces.
talvo::Result<platform::SecretBuffer> validate_recovery_phrase(std::string_view typed);

// The seed of the phrase with an empty passphrase, the master key for the
// network, and the two BIP84 keychains m/84'/coin'/0'/0 and /1.
talvo::Result<LoadedWallet> build_wallet(const bitcoin::Mnemonic& phrase, bitcoin::NetworkKind network);

struct FirstAddresses {
  std::string receive;
  std::string change;
};

// Reveals the next unrevealed index of the external keychain, then of the
// internal one: index 0 of each on a wallet just built.
FirstAddresses reveal_first_addresses(LoadedWallet& wallet);

// The output script of a keychain at an index (BIP84 P2WPKH).
chain::ScriptSource keychain_scripts(const bitcoin::ExtendedPublicKey& keychain);

}  // namespace wallet
