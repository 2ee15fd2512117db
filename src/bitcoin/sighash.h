// Signature hashes of SegWit v0 inputs (BIP143), SIGHASH_ALL only: the one
// form this wallet signs. The three hashes shared by every input are computed
// once per transaction, so signing n inputs costs O(n), not O(n²).
#pragma once

#include <cstdint>

#include <vector>

#include "bitcoin/bytes.h"
#include "bitcoin/keys.h"
#include "bitcoin/transaction.h"

namespace bitcoin {

inline constexpr std::uint8_t SIGHASH_ALL = 0x01;

struct Bip143Hashes {
  Hash256 prevouts;
  Hash256 sequences;
  Hash256 outputs;
};

Bip143Hashes bip143_hashes(const Transaction& tx);

// The scriptCode of a P2WPKH input: the P2PKH script of the key hash.
Bytes p2wpkh_script_code(const Hash160& key_hash);

// Hash to sign for input `input_index` (which must exist), spending an
// output worth `amount` satoshis.
Hash256 bip143_sighash_all(const Transaction& tx, const Bip143Hashes& hashes, std::size_t input_index,
                           ByteView script_code, std::uint64_t amount);

// The witness stack that spends a P2WPKH output of `key`: a low-R
// SIGHASH_ALL signature and the compressed public key.
std::vector<Bytes> sign_p2wpkh_input(const Transaction& tx, const Bip143Hashes& hashes,
                                     std::size_t input_index, const PrivateKey& key, std::uint64_t amount);

}  // namespace bitcoin
