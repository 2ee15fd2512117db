// The genesis block of each network: the root every local chain starts from.
#pragma once

#include "bitcoin/network.h"
#include "chain/types.h"

namespace chain {

BlockId genesis_block(bitcoin::NetworkKind network);

}  // namespace chain
