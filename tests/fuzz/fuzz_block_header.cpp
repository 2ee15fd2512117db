// Block headers and merkle branches, as an Electrum server proves a
// transaction's confirmation. Input: 80 header bytes, a 32-byte txid, an
// 8-byte little-endian position, then the branch as one hex hash per line.
#include <algorithm>
#include <string>
#include <vector>

#include "bitcoin/block_header.h"
#include "bitcoin/transaction.h"
#include "fuzz_check.h"
#include "network/confirmation_proofs.h"

namespace {

// Clamps to what is left, so short input yields a short or empty part, and advances rest, so the
// order of the calls sets the input layout.
bitcoin::ByteView take(bitcoin::ByteView& rest, std::size_t n) {
  const auto part = rest.first(std::min(n, rest.size()));
  rest = rest.subspan(part.size());
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bitcoin::ByteView rest(data, size);
  const auto header_bytes = take(rest, bitcoin::BLOCK_HEADER_SIZE);
  const auto header = bitcoin::parse_block_header(header_bytes);
  if (header) {
    const bitcoin::Bytes encoded = bitcoin::serialize_block_header(*header);
    // The four-iterator form compares lengths too, so a truncated encoding also fails.
    FUZZ_CHECK(std::equal(encoded.begin(), encoded.end(), header_bytes.begin(), header_bytes.end()));
    (void)bitcoin::block_hash(*header);
    (void)bitcoin::meets_own_target(*header);
  } else {
    // Size is the only accepted reason to refuse a header.
    FUZZ_CHECK(header_bytes.size() != bitcoin::BLOCK_HEADER_SIZE);
  }

  bitcoin::Hash256 txid{};
  const auto txid_bytes = take(rest, txid.size());
  std::copy(txid_bytes.begin(), txid_bytes.end(), txid.begin());
  std::uint64_t pos = 0;
  const auto pos_bytes = take(rest, 8);
  // Missing high bytes count as zero: the bytes 02 01 alone give 0x0102, or 258.
  for (std::size_t i = 0; i < pos_bytes.size(); ++i) pos |= std::uint64_t{pos_bytes[i]} << (8 * i);

  std::vector<std::string> branch;
  const std::string_view lines(reinterpret_cast<const char*>(rest.data()), rest.size());
  // A final newline adds no entry, but a blank line in between adds an empty string, which must
  // then fail as a hash.
  for (std::size_t start = 0; start < lines.size();) {
    const std::size_t end = std::min(lines.find('\n', start), lines.size());
    branch.emplace_back(lines.substr(start, end - start));
    start = end + 1;
  }
  const auto root = network::merkle_root_from_branch(txid, branch, pos);
  // Each branch hash uses up one bit of pos: 5 needs three, as 5 >> 2 is 1 and 5 >> 3 is 0.
  // Testing the size first avoids an undefined shift by 64 or more.
  const bool fits = branch.size() >= 64 || (pos >> branch.size()) == 0;
  const bool all_hashes = std::all_of(branch.begin(), branch.end(), [](const std::string& hex) {
    return bitcoin::txid_from_hex(hex).has_value();
  });
  FUZZ_CHECK(root.has_value() == (fits && all_hashes));
  if (root && branch.empty()) FUZZ_CHECK(*root == txid);
  if (root && header) (void)(*root == header->merkle_root);
  return 0;
}
