/*
 * Turns transactions into consensus bytes and back, and derives ids and sizes from those bytes.
 * The ids, the weight and the virtual size all go through serialize_transaction, so they follow
 * its choice between the plain and the witness form. Parsing reads the same fields in the same
 * order and stops at the first failure, returning an error and no partial transaction. Ids are
 * held in hashing order and are reversed only when converted to or from hex.
 */
#include "bitcoin/transaction.h"

#include <algorithm>

#include "bitcoin/hash.h"
#include "bitcoin/serialize.h"

namespace bitcoin {

namespace {

// Smallest possible encodings, used to bound counts before allocating.
constexpr std::size_t MIN_INPUT_SIZE = 32 + 4 + 1 + 4;
// Both minimums assume an empty script, whose length still takes one byte: 41 bytes for an input,
// 9 for an output.
constexpr std::size_t MIN_OUTPUT_SIZE = 8 + 1;

void write_body(ByteWriter& w, const Transaction& tx) {
  w.compact_size(tx.inputs.size());
  for (const TxIn& in : tx.inputs) {
    w.bytes(in.prevout.txid);
    w.u32(in.prevout.vout);
    w.var_bytes(in.script_sig);
    w.u32(in.sequence);
  }
  w.compact_size(tx.outputs.size());
  for (const TxOut& out : tx.outputs) {
    w.u64(out.value);
    w.var_bytes(out.script_pubkey);
  }
}

// Dividing the remaining bytes, instead of multiplying the count, keeps a huge count from
// overflowing. With 100 bytes left and 41 per input, 100 / 41 = 2, so a count of 3 is refused
// before the caller resizes.
talvo::Result<std::size_t> read_count(ByteReader& r, std::size_t min_item_size, const char* what) {
  auto n = r.compact_size();
  if (!n) return talvo::fail(std::string("transaction is truncated in its ") + what);
  if (*n > r.remaining() / min_item_size)
    return talvo::fail(std::string("transaction claims more ") + what + " than it holds");
  return static_cast<std::size_t>(*n);
}

}  // namespace

bool has_witness(const Transaction& tx) {
  return std::any_of(tx.inputs.begin(), tx.inputs.end(), [](const TxIn& in) { return !in.witness.empty(); });
}

Bytes serialize_transaction(const Transaction& tx, WitnessEncoding encoding) {
  const bool witness = encoding == WitnessEncoding::Include && has_witness(tx);
  ByteWriter w;
  w.u32(static_cast<std::uint32_t>(tx.version));
  if (witness) {
    w.u8(0x00);  // marker
    w.u8(0x01);  // flag
  }
  write_body(w, tx);
  if (witness) {
    for (const TxIn& in : tx.inputs) {
      // The witness form has no overall count: each input gets a stack in input order, and one
      // without witness data still writes a zero.
      w.compact_size(in.witness.size());
      for (const Bytes& item : in.witness) w.var_bytes(item);
    }
  }
  w.u32(tx.lock_time);
  return w.take();
}

Hash256 compute_txid(const Transaction& tx) {
  // Leaving the witness out means that adding signatures there does not change the id.
  return sha256d(serialize_transaction(tx, WitnessEncoding::Omit));
}

Hash256 compute_wtxid(const Transaction& tx) {
  return sha256d(serialize_transaction(tx, WitnessEncoding::Include));
}

std::uint64_t transaction_weight(const Transaction& tx) {
  const auto stripped = serialize_transaction(tx, WitnessEncoding::Omit).size();
  const auto full = serialize_transaction(tx, WitnessEncoding::Include).size();
  // Non-witness bytes are in both sizes and so weigh 4 each, while marker, flag and witness bytes
  // weigh 1. With 113 bytes stripped and 222 in full, the weight is 3 * 113 + 222 = 561, and the
  // virtual size is 564 / 4 = 141.
  return 3 * stripped + full;
}

std::uint64_t transaction_vsize(const Transaction& tx) { return (transaction_weight(tx) + 3) / 4; }

bool is_coinbase(const Transaction& tx) {
  return tx.inputs.size() == 1 && tx.inputs[0].prevout.vout == 0xFFFFFFFF &&
         std::all_of(tx.inputs[0].prevout.txid.begin(), tx.inputs[0].prevout.txid.end(),
                     [](std::uint8_t b) { return b == 0; });
}

talvo::Result<Transaction> parse_transaction(ByteView raw) {
  const auto truncated = [] { return talvo::fail("transaction is truncated"); };
  ByteReader r(raw);
  Transaction tx;
  auto version = r.u32();
  if (!version) return truncated();
  tx.version = static_cast<std::int32_t>(*version);

  bool witness = false;
  // A zero here can be read as the marker because a transaction without inputs is refused anyway.
  // At the end of the input peek() is empty, the test is false, and read_count reports the
  // truncation.
  if (r.peek() == std::uint8_t{0x00}) {
    r.u8();
    auto flag = r.u8();
    if (!flag) return truncated();
    if (*flag != 0x01) return talvo::fail("transaction has an unknown witness flag");
    witness = true;
  }

  auto input_count = read_count(r, MIN_INPUT_SIZE, "inputs");
  if (!input_count) return std::unexpected(input_count.error());
  if (*input_count == 0) return talvo::fail("transaction has no inputs");
  tx.inputs.resize(*input_count);
  for (TxIn& in : tx.inputs) {
    auto txid = r.hash256();
    // Each read runs only if the one before it succeeded, so testing the last result covers all
    // four and makes the dereferences below valid.
    auto vout = txid ? r.u32() : std::nullopt;
    auto script = vout ? r.var_bytes() : std::nullopt;
    auto sequence = script ? r.u32() : std::nullopt;
    if (!sequence) return truncated();
    in.prevout = {*txid, *vout};
    in.script_sig = std::move(*script);
    in.sequence = *sequence;
  }

  auto output_count = read_count(r, MIN_OUTPUT_SIZE, "outputs");
  if (!output_count) return std::unexpected(output_count.error());
  tx.outputs.resize(*output_count);
  for (TxOut& out : tx.outputs) {
    auto value = r.u64();
    auto script = value ? r.var_bytes() : std::nullopt;
    if (!script) return truncated();
    out.value = *value;
    out.script_pubkey = std::move(*script);
  }

  if (witness) {
    for (TxIn& in : tx.inputs) {
      // An item takes at least its length byte, so the count may not exceed the bytes left.
      auto items = read_count(r, 1, "witness items");
      if (!items) return std::unexpected(items.error());
      in.witness.resize(*items);
      for (Bytes& item : in.witness) {
        auto data = r.var_bytes();
        if (!data) return truncated();
        item = std::move(*data);
      }
    }
    // The witness form with nothing in it has a shorter, canonical encoding.
    if (!has_witness(tx)) return talvo::fail("transaction has an empty witness section");
  }

  auto lock_time = r.u32();
  if (!lock_time) return truncated();
  tx.lock_time = *lock_time;
  if (!r.at_end()) return talvo::fail("transaction is followed by extra bytes");
  return tx;
}

std::string txid_to_hex(const Hash256& txid) {
  Hash256 reversed = txid;
  std::reverse(reversed.begin(), reversed.end());
  return to_hex(reversed);
}

talvo::Result<Hash256> txid_from_hex(std::string_view hex) {
  auto bytes = from_hex(hex);
  // The length must be checked before the copy, which writes as many bytes as were decoded into a
  // 32-byte array.
  if (!bytes || bytes->size() != 32) return talvo::fail("transaction id must be 64 hexadecimal digits");
  Hash256 out{};
  std::reverse_copy(bytes->begin(), bytes->end(), out.begin());
  return out;
}

}  // namespace bitcoin
