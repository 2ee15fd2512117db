// Bitcoin transactions as plain values: their consensus encoding with and
// without witness data (BIP144), identifiers, weight and virtual size, and a
// strict parser for transactions received from servers.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bitcoin/bytes.h"
#include "platform/result.h"

namespace bitcoin {

// Sequence number that signals replaceability (BIP125) and leaves the lock
// time enforceable.
inline constexpr std::uint32_t SEQUENCE_RBF_ENABLED = 0xFFFFFFFD;
inline constexpr std::uint32_t SEQUENCE_FINAL = 0xFFFFFFFF;

struct OutPoint {
  Hash256 txid{};  // internal byte order, as hashed
  std::uint32_t vout = 0;
  friend auto operator<=>(const OutPoint&, const OutPoint&) = default;
};

struct TxIn {
  OutPoint prevout;
  Bytes script_sig;
  std::uint32_t sequence = SEQUENCE_FINAL;
  std::vector<Bytes> witness;  // the witness stack, bottom first
  friend bool operator==(const TxIn&, const TxIn&) = default;
};

struct TxOut {
  std::uint64_t value = 0;  // satoshis
  Bytes script_pubkey;
  friend bool operator==(const TxOut&, const TxOut&) = default;
};

struct Transaction {
  std::int32_t version = 2;
  std::vector<TxIn> inputs;
  std::vector<TxOut> outputs;
  std::uint32_t lock_time = 0;
  friend bool operator==(const Transaction&, const Transaction&) = default;
};

enum class WitnessEncoding { Include, Omit };

bool has_witness(const Transaction& tx);
// With Include the witness form is written only when some input has witness
// data, as the network does.
Bytes serialize_transaction(const Transaction& tx, WitnessEncoding encoding = WitnessEncoding::Include);
Hash256 compute_txid(const Transaction& tx);
Hash256 compute_wtxid(const Transaction& tx);
// Weight units: 3 × the stripped size + the full size.
std::uint64_t transaction_weight(const Transaction& tx);
// Weight / 4 rounded up.
std::uint64_t transaction_vsize(const Transaction& tx);
bool is_coinbase(const Transaction& tx);

// Exactly one transaction, nothing after it. Counts are checked against the
// bytes that remain before anything is allocated, so a lying count cannot
// make the parser reserve more than the input's size.
talvo::Result<Transaction> parse_transaction(ByteView raw);

// Transaction and block ids are shown byte-reversed.
std::string txid_to_hex(const Hash256& txid);
// 64 hexadecimal digits in display order.
talvo::Result<Hash256> txid_from_hex(std::string_view hex);

struct Hash256Hasher {
  std::size_t operator()(const Hash256& h) const noexcept {
    std::size_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | h[i];
    return v;
  }
};

struct OutPointHasher {
  std::size_t operator()(const OutPoint& o) const noexcept {
    return Hash256Hasher{}(o.txid) ^ (std::size_t{o.vout} * 0x9E3779B97F4A7C15ull);
  }
};

}  // namespace bitcoin
