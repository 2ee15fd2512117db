// The chain side of a wallet: its local chain, transaction graph and keychain
// index together, with the operations a synchronisation and a payment need.
// Pure in-memory state; it never talks to a server, a backend brings it an
// Update. Knows scripts, not addresses or keys.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "bitcoin/network.h"
#include "chain/balance.h"
#include "chain/canonical_view.h"
#include "chain/keychain_index.h"
#include "chain/local_chain.h"
#include "chain/tx_graph.h"
#include "chain/update.h"
#include "platform/result.h"

namespace chain {

// A canonical transaction that touches the wallet, with what it means to it.
struct WalletTx {
  bitcoin::Hash256 txid;
  TxGraph::TxPtr tx;
  ChainPosition position;
  std::uint64_t sent = 0;            // value of the wallet's outputs it spends
  std::uint64_t received = 0;        // value it pays to the wallet's scripts
  std::optional<std::uint64_t> fee;  // when every spent output is known
};

class Wallet {
 public:
  Wallet(bitcoin::NetworkKind network, ScriptSource external, ScriptSource internal,
         KeychainIndexOptions options = {});

  bitcoin::NetworkKind network() const { return network_; }
  const LocalChain& local_chain() const { return chain_; }
  const TxGraph& graph() const { return graph_; }
  const KeychainIndex& keychains() const { return index_; }

  // A snapshot a backend can use on another thread.
  FullScanRequest full_scan_request() const;
  // All or nothing: a refused update, or one stopped by `stop`, leaves the
  // wallet as it was.
  talvo::Result<void> apply_update(const Update& update, const StopCheck& stop = {});
  // A transaction the wallet made or heard of, not yet in a block.
  bitcoin::Hash256 insert_unconfirmed(bitcoin::Transaction tx, std::uint64_t last_seen);

  // Revealing derives further scripts, which outputs already known may pay.
  std::pair<std::uint32_t, bitcoin::Bytes> reveal_next(Keychain k);
  std::pair<std::uint32_t, bitcoin::Bytes> next_unused(Keychain k);

  // Built once per change of the wallet, so reading it costs nothing.
  const CanonicalView& canonical() const { return *view_; }
  Balance balance() const { return balance(canonical()); }
  // Canonical transactions that pay to or spend from the wallet's scripts.
  std::vector<WalletTx> transactions() const { return transactions(canonical()); }
  // Kept with the view: the wallet's unspent outputs in the view's order.
  const std::vector<OwnedOutput>& unspent_outputs() const { return *unspent_; }
  // The same from a view already computed, to read several figures from one.
  Balance balance(const CanonicalView& view) const;
  std::vector<WalletTx> transactions(const CanonicalView& view) const;
  std::uint32_t tip_height() const { return chain_.tip().height(); }

 private:
  void index_outputs(const bitcoin::Transaction& tx);
  // Applies an update already checked.
  void commit(const Update& update, std::optional<LocalChain> new_chain);

  bitcoin::NetworkKind network_;
  LocalChain chain_;
  TxGraph graph_;
  KeychainIndex index_;
  // What every change of the wallet rebuilds and every read of it shares:
  // the view and the unspent outputs in it. Shared by copies until one of
  // them changes.
  std::shared_ptr<const CanonicalView> view_;
  std::shared_ptr<const std::vector<OwnedOutput>> unspent_;
  void keep(CanonicalView view);
  void keep_unspent();
};

}  // namespace chain
