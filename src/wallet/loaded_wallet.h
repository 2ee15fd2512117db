// LoadedWallet: the in-memory BIP84 wallet of one recovery phrase on one
// network. Built from the vault on every open and never written anywhere.
#pragma once

#include <string>

#include "bitcoin/bip32.h"
#include "bitcoin/descriptor.h"
#include "bitcoin/network.h"
#include "chain/wallet.h"

namespace wallet {

// The account-level keys of a single-account BIP84 wallet, m/84'/coin'/0'.
struct WalletKeys {
  bitcoin::KeyOrigin account_origin;     // master fingerprint, m/84'/coin'/0'
  bitcoin::ExtendedPrivateKey external;  // m/84'/coin'/0'/0, receive addresses
  bitcoin::ExtendedPrivateKey internal;  // m/84'/coin'/0'/1, change addresses
  // The public wpkh(...) descriptors of the two keychains, with checksums.
  std::string external_descriptor;
  std::string internal_descriptor;
};

struct LoadedWallet {
  WalletKeys keys;
  // What the chain says about the wallet's scripts: revealed indexes, local
  // chain, transactions.
  chain::Wallet chain;
  bitcoin::NetworkKind network;
};

}  // namespace wallet
