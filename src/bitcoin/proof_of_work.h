// Whether a block header a server shows can be one of the network's blocks,
// judged from the header alone: its hash meets its own target, and on mainnet
// that target is no easier than the network has required since a known
// height. A header that fails cannot have confirmed anything; one that passes
// cost real work to make (see docs/decisions/018-header-work-checks.md).
#pragma once

#include <cstdint>
#include <span>

#include "bitcoin/block_header.h"
#include "bitcoin/network.h"
#include "platform/result.h"

namespace bitcoin {

// The compact target of mainnet blocks from `height` on (the first block of
// the bits' retarget period need not be at `height`; any block there has it).
struct WorkCheckpoint {
  std::uint32_t height;
  std::uint32_t bits;
};

// Known mainnet targets, rising by height: the proof-of-work limit from the
// genesis block, two early blocks, and the fourth halving's block 840 000
// (difficulty 86 388 558 925 171).
inline constexpr WorkCheckpoint MAINNET_WORK_CHECKPOINTS[] = {
    {0, 0x1d00ffff},
    {100'000, 0x1b04864c},
    {125'552, 0x1a44b9f2},
    {840'000, 0x17034219},
};
// The most recent of them: a mainnet server whose chain ends below it is not
// on the network's chain.
inline constexpr WorkCheckpoint MAINNET_RECENT_CHECKPOINT = MAINNET_WORK_CHECKPOINTS[3];

// How much easier than a checkpoint's target a later block may be: one
// retarget can lower the difficulty at most fourfold, and mainnet's never fell
// that far below any of the checkpoints above.
inline constexpr unsigned WORK_FLOOR_EASING = 4;

// The easiest target a mainnet block at `height` can have: the target of the
// last checkpoint at or below it, eased by WORK_FLOOR_EASING (never past the
// proof-of-work limit).
Uint256 mainnet_target_floor(std::uint32_t height,
                             std::span<const WorkCheckpoint> checkpoints = MAINNET_WORK_CHECKPOINTS);

// The header as block `height` of `network`: its hash must meet its own
// target everywhere, and on mainnet that target must be no easier than
// mainnet_target_floor(height). Signet blocks are signed, not mined hard, and
// their signatures are not checked here.
talvo::Result<void> check_header_work(NetworkKind network, std::uint32_t height, const BlockHeader& header);

}  // namespace bitcoin
