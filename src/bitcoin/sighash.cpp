/*
 * Builds the digest signed for a SegWit v0 input and the witness stack that carries the signature.
 * bip143_hashes runs first and its result goes into each signing call; it covers the outpoints,
 * sequences and outputs, so changing one of these afterwards makes it stale. Script_sig and
 * witness data enter no digest, so inputs can be signed and filled in any order.
 */
#include "bitcoin/sighash.h"

#include "bitcoin/hash.h"
#include "bitcoin/script.h"
#include "bitcoin/serialize.h"

namespace bitcoin {

Bip143Hashes bip143_hashes(const Transaction& tx) {
  ByteWriter prevouts;
  ByteWriter sequences;
  for (const TxIn& in : tx.inputs) {
    prevouts.bytes(in.prevout.txid);
    prevouts.u32(in.prevout.vout);
    sequences.u32(in.sequence);
  }
  ByteWriter outputs;
  for (const TxOut& out : tx.outputs) {
    outputs.u64(out.value);
    outputs.var_bytes(out.script_pubkey);
  }
  return {sha256d(prevouts.data()), sha256d(sequences.data()), sha256d(outputs.data())};
}

Bytes p2wpkh_script_code(const Hash160& key_hash) { return p2pkh_script(key_hash); }

Hash256 bip143_sighash_all(const Transaction& tx, const Bip143Hashes& hashes, std::size_t input_index,
                           ByteView script_code, std::uint64_t amount) {
  // at() throws for an index without an input, before anything is hashed.
  const TxIn& in = tx.inputs.at(input_index);
  ByteWriter w;
  w.u32(static_cast<std::uint32_t>(tx.version));
  w.bytes(hashes.prevouts);
  w.bytes(hashes.sequences);
  w.bytes(in.prevout.txid);
  w.u32(in.prevout.vout);
  w.var_bytes(script_code);
  w.u64(amount);
  w.u32(in.sequence);
  w.bytes(hashes.outputs);
  w.u32(tx.lock_time);
  w.u32(SIGHASH_ALL);
  return sha256d(w.data());
}

std::vector<Bytes> sign_p2wpkh_input(const Transaction& tx, const Bip143Hashes& hashes,
                                     std::size_t input_index, const PrivateKey& key, std::uint64_t amount) {
  const PublicKey public_key = key.public_key();
  const Bytes script_code = p2wpkh_script_code(public_key.hash());
  const Hash256 sighash = bip143_sighash_all(tx, hashes, input_index, script_code, amount);
  Bytes signature = sign_ecdsa_low_r(key, sighash);
  // A verifier takes the hash type from this last byte, so it must equal the 32-bit type that ends
  // the digest.
  signature.push_back(SIGHASH_ALL);
  return {std::move(signature), Bytes(public_key.view().begin(), public_key.view().end())};
}

}  // namespace bitcoin
