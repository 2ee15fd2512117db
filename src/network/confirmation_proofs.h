// What a server must show before the wallet counts a transaction as
// confirmed, whichever protocol it speaks: the header of the block, with the
// work its network requires (bitcoin::check_header_work), and a merkle branch
// that folds the transaction's id to that header's merkle root. On mainnet the
// server's tip must also be no lower than the recent checkpoint, so a short
// chain of cheap headers is refused (docs/decisions/018-header-work-checks.md).
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bitcoin/block_header.h"
#include "bitcoin/network.h"
#include "platform/result.h"

namespace network {

// The longest merkle branch accepted: that of a block of 2^64 transactions.
inline constexpr std::size_t MAX_MERKLE_BRANCH = 64;

// The 80-byte header from its hex text; none for anything else.
std::optional<bitcoin::BlockHeader> parse_header_hex(std::string_view text);

// A merkle proof as both protocols answer it: {block_height, merkle, pos}.
struct MerkleProof {
  std::uint64_t block_height = 0;
  std::vector<std::string> branch;  // hashes in display order, deepest first
  std::uint64_t pos = 0;
};

// None when a field is missing or of another type, or the branch is longer
// than MAX_MERKLE_BRANCH; the branch's hex is read when it is folded.
std::optional<MerkleProof> parse_merkle_proof(const nlohmann::json& answer);

// Folds a merkle branch (hashes in display order, deepest first) from `txid`
// at position `pos`; the result is compared with a header's merkle root.
talvo::Result<bitcoin::Hash256> merkle_root_from_branch(const bitcoin::Hash256& txid,
                                                        const std::vector<std::string>& branch,
                                                        std::uint64_t pos);

// The proof must be for the block at `height`, where the history lists `txid`.
talvo::Result<void> check_proof_height(const bitcoin::Hash256& txid, const MerkleProof& proof,
                                       std::uint32_t height);

// The proof must fold `txid` to the merkle root of `header`, block `height`.
talvo::Result<void> check_merkle_proof(const bitcoin::Hash256& txid, const MerkleProof& proof,
                                       std::uint32_t height, const bitcoin::BlockHeader& header);

// The server's tip: its header's work at `height`, and on mainnet a height
// no lower than bitcoin::MAINNET_RECENT_CHECKPOINT.
talvo::Result<void> check_tip(bitcoin::NetworkKind network, std::uint32_t height,
                              const bitcoin::BlockHeader& header);

}  // namespace network
