// Checks of block headers and merkle proofs; see confirmation_proofs.h.
#include "network/confirmation_proofs.h"

#include <algorithm>
#include <array>

#include "bitcoin/hash.h"
#include "bitcoin/proof_of_work.h"
#include "bitcoin/transaction.h"

namespace network {

// Reads block headers and merkle proofs from a server's hex and JSON, then checks them against
// each other. Parsing settles only the shape of a proof: its branch stays text until the fold
// decodes it, so a malformed hash fails there. The height check and the merkle check are separate,
// and a proof needs both, since the fold never looks at the proof's own block height. No state is
// kept between calls.
std::optional<bitcoin::BlockHeader> parse_header_hex(std::string_view text) {
  auto raw = bitcoin::from_hex(text);
  if (!raw) return std::nullopt;
  auto header = bitcoin::parse_block_header(*raw);
  if (!header) return std::nullopt;
  return *header;
}

std::optional<MerkleProof> parse_merkle_proof(const nlohmann::json& answer) {
  if (!answer.is_object()) return std::nullopt;
  const auto block_height = answer.find("block_height");
  const auto merkle = answer.find("merkle");
  const auto pos = answer.find("pos");
  if (block_height == answer.end() || !block_height->is_number_unsigned() || merkle == answer.end() ||
      !merkle->is_array() || merkle->size() > MAX_MERKLE_BRANCH || pos == answer.end() ||
      !pos->is_number_unsigned())
    return std::nullopt;
  // Both numbers stay 64 bits wide, so an oversized height cannot wrap into a matching 32-bit one
  // when compared later.
  MerkleProof proof{block_height->get<std::uint64_t>(), {}, pos->get<std::uint64_t>()};
  for (const auto& node : *merkle) {
    if (!node.is_string()) return std::nullopt;
    proof.branch.push_back(node.get<std::string>());
  }
  return proof;
}

talvo::Result<bitcoin::Hash256> merkle_root_from_branch(const bitcoin::Hash256& txid,
                                                        const std::vector<std::string>& branch,
                                                        std::uint64_t pos) {
  // Each level uses up one bit of the position, so two hashes allow positions 0 to 3. Without this
  // check position 4 would fold just like 0. From 64 hashes on every position fits, and the shift
  // would be undefined.
  if (branch.size() < 64 && (pos >> branch.size()) != 0)
    return talvo::fail("merkle position outside its tree");
  bitcoin::Hash256 node = txid;
  for (const auto& sibling_hex : branch) {
    auto sibling = bitcoin::txid_from_hex(sibling_hex);
    if (!sibling) return talvo::fail("malformed merkle branch");
    std::array<std::uint8_t, 64> pair{};
    // An odd position puts the node in the right half of the pair. Position 2 with two hashes goes
    // left first, then right.
    const bool right = pos & 1;
    std::copy(node.begin(), node.end(), pair.begin() + (right ? 32 : 0));
    std::copy(sibling->begin(), sibling->end(), pair.begin() + (right ? 0 : 32));
    node = bitcoin::sha256d(pair);
    pos >>= 1;
  }
  // An empty branch passes only with position 0 and gives back the txid itself, the root of a
  // block with one transaction.
  return node;
}

talvo::Result<void> check_proof_height(const bitcoin::Hash256& txid, const MerkleProof& proof,
                                       std::uint32_t height) {
  if (proof.block_height != height)
    return talvo::fail("server gave a merkle proof for another block than the history names: " +
                       bitcoin::txid_to_hex(txid));
  return {};
}

talvo::Result<void> check_merkle_proof(const bitcoin::Hash256& txid, const MerkleProof& proof,
                                       std::uint32_t height, const bitcoin::BlockHeader& header) {
  // A branch that cannot be folded and a wrong root give the same failure; the height serves only
  // the message.
  const auto root = merkle_root_from_branch(txid, proof.branch, proof.pos);
  if (!root || *root != header.merkle_root)
    return talvo::fail("server's merkle proof does not confirm transaction " + bitcoin::txid_to_hex(txid) +
                       " in block " + std::to_string(height));
  return {};
}

talvo::Result<void> check_tip(bitcoin::NetworkKind network, std::uint32_t height,
                              const bitcoin::BlockHeader& header) {
  if (auto work = bitcoin::check_header_work(network, height, header); !work) return work;
  // A tip exactly at the checkpoint passes.
  if (network == bitcoin::NetworkKind::Bitcoin && height < bitcoin::MAINNET_RECENT_CHECKPOINT.height)
    return talvo::fail("server's chain ends at height " + std::to_string(height) + ", below block " +
                       std::to_string(bitcoin::MAINNET_RECENT_CHECKPOINT.height) + " of the network's chain");
  return {};
}

}  // namespace network
