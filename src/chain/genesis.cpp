#include "chain/genesis.h"

#include "bitcoin/transaction.h"

namespace chain {

BlockId genesis_block(bitcoin::NetworkKind network) {
  // Display order; both are checked against their headers in the tests.
  static const bitcoin::Hash256 mainnet =
      *bitcoin::txid_from_hex("000000000019d6689c085ae165831e934ff763ae46a2a6c172b3f1b60a8ce26f");
  static const bitcoin::Hash256 signet =
      *bitcoin::txid_from_hex("00000008819873e925422c1ff0f99f7cc9bbb232af63a077a480a3633bee1ef6");
  return {0, network == bitcoin::NetworkKind::Bitcoin ? mainnet : signet};
}

}  // namespace chain
