// Everything the wallet has learnt about transactions, whatever their fate:
// full transactions by txid, outputs known only as the previous outputs of
// other transactions, confirmation anchors and last-seen times. It decides
// nothing; the canonical view reads it against the local chain.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "bitcoin/transaction.h"
#include "chain/types.h"

namespace chain {

class TxGraph {
 public:
  using TxPtr = std::shared_ptr<const bitcoin::Transaction>;

  // Inserting again what is already known changes nothing.
  void insert_tx(bitcoin::Transaction tx);
  void insert_txout(const bitcoin::OutPoint& outpoint, bitcoin::TxOut txout);
  void insert_anchor(const bitcoin::Hash256& txid, const ConfirmationAnchor& anchor);
  // Keeps the earliest and the latest time seen.
  void insert_seen_at(const bitcoin::Hash256& txid, std::uint64_t unix_seconds);

  TxPtr get_tx(const bitcoin::Hash256& txid) const;
  // From a known transaction, else from the floating previous outputs.
  std::optional<bitcoin::TxOut> get_txout(const bitcoin::OutPoint& outpoint) const;
  const std::set<ConfirmationAnchor>& anchors(const bitcoin::Hash256& txid) const;
  std::optional<std::uint64_t> last_seen(const bitcoin::Hash256& txid) const;
  std::optional<std::uint64_t> first_seen(const bitcoin::Hash256& txid) const;

  const std::unordered_map<bitcoin::Hash256, TxPtr, bitcoin::Hash256Hasher>& transactions() const {
    return txs_;
  }
  std::size_t size() const { return txs_.size(); }

 private:
  std::unordered_map<bitcoin::Hash256, TxPtr, bitcoin::Hash256Hasher> txs_;
  std::unordered_map<bitcoin::OutPoint, bitcoin::TxOut, bitcoin::OutPointHasher> floating_txouts_;
  std::unordered_map<bitcoin::Hash256, std::set<ConfirmationAnchor>, bitcoin::Hash256Hasher> anchors_;
  struct SeenTimes {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
  };
  std::unordered_map<bitcoin::Hash256, SeenTimes, bitcoin::Hash256Hasher> seen_;
};

}  // namespace chain
