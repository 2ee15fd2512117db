// Pipelined Electrum full scan; see electrum_scan.h.
#include "network/electrum_scan.h"

#include <algorithm>
#include <map>
#include <set>

#include "bitcoin/block_header.h"
#include "bitcoin/proof_of_work.h"
#include "network/confirmation_proofs.h"
#include "network/fee_estimates.h"
#include "network/json_fields.h"
#include "network/scan_common.h"

namespace network {
namespace {

using bitcoin::Hash256;
using nlohmann::json;

std::unexpected<talvo::Error> undecodable() { return talvo::fail(std::string(ELECTRUM_CALL_FAILED)); }

std::optional<bitcoin::BlockHeader> header_from_json(const json& value) {
  if (!value.is_string()) return std::nullopt;
  return parse_header_hex(value.get<std::string>());
}

// The header an object carries in hex under "hex".
std::optional<bitcoin::BlockHeader> hex_header_field(const json& object) {
  const auto hex = string_field(object, "hex");
  if (!hex) return std::nullopt;
  return parse_header_hex(*hex);
}

struct HistoryEntry {
  Hash256 txid;
  std::int64_t height = 0;  // > 0 confirmed; 0 or -1 in the mempool
};

std::optional<std::vector<HistoryEntry>> parse_history(const json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<HistoryEntry> entries;
  for (const auto& item : value) {
    if (!item.is_object()) return std::nullopt;
    const auto txid = hash_field(item, "tx_hash");
    const auto height = integer_field(item, "height");
    if (!txid || !height || *height < -1 || *height > chain::MAX_KEYCHAIN_INDEX) return std::nullopt;
    entries.push_back({*txid, *height});
  }
  return entries;
}

// A script whose history named transactions: its index counts as used once
// one of them is seen paying to or spending from the script.
struct HistoryClaim {
  chain::Keychain keychain{};
  std::uint32_t index = 0;
  bitcoin::Bytes script;
  std::vector<Hash256> txids;
};

// What one flight asked, so its answers can be routed back.
struct Asked {
  enum class Kind { Version, Tip, LocalBlock, History, Transaction, Merkle, Header, FeeEstimate } kind;
  std::uint32_t height = 0;    // LocalBlock, Header; FeeEstimate: its target's position
  chain::Keychain keychain{};  // History
  std::uint32_t index = 0;     // History
  Hash256 txid{};              // Transaction, Merkle
  bitcoin::Bytes script{};     // History
};

// The longest answer line an honest server needs for each kind of request:
// a header with its height, a merkle branch of at most 64 hashes, and for
// histories and transactions the client's line limit (a standard transaction
// of 400 000 weight units is at most 800 000 hex digits).
std::size_t answer_limit(Asked::Kind kind) {
  switch (kind) {
    case Asked::Kind::Version:
    case Asked::Kind::Tip:
    case Asked::Kind::LocalBlock:
    case Asked::Kind::Header:
      return 4 * 1024;
    case Asked::Kind::Merkle:
      return 8 * 1024;
    case Asked::Kind::History:
    case Asked::Kind::Transaction:
      return MAX_ELECTRUM_LINE_BYTES;
    case Asked::Kind::FeeEstimate:
      return MAX_ESTIMATEFEE_LINE_BYTES;
  }
  return MAX_ELECTRUM_LINE_BYTES;
}

class Scan {
 public:
  Scan(ElectrumClient& client, const chain::FullScanRequest& request, const ScanOptions& options,
       FeeEstimates* fee_estimates)
      : client_(client), request_(request), options_(options), fee_estimates_(fee_estimates) {}

  talvo::Result<chain::Update> run();

 private:
  void plan_handshake();
  talvo::Result<void> plan_scripts();
  talvo::Result<void> judge_claims();
  void forget_transaction(const Hash256& txid);
  // The outputs of the transactions fetched so far, for touches_script.
  SpentOutputLookup fetched_outputs() const {
    return [this](const bitcoin::OutPoint& point) -> const bitcoin::TxOut* {
      const auto parent = transactions_.find(point.txid);
      if (parent == transactions_.end() || point.vout >= parent->second.outputs.size()) return nullptr;
      return &parent->second.outputs[point.vout];
    };
  }
  talvo::Result<void> check_unproven() const;
  void plan_transactions();
  void ask(ElectrumRequest request, Asked asked) {
    request.max_answer_bytes = answer_limit(asked.kind);
    requests_.push_back(std::move(request));
    asked_.push_back(std::move(asked));
  }
  talvo::Result<void> take(const Asked& asked, const json& answer);
  talvo::Result<void> take_tip(const json& answer);
  talvo::Result<void> take_local_block(std::uint32_t height, const json& answer);
  talvo::Result<void> take_history(const Asked& asked, const json& answer);
  talvo::Result<void> take_transaction(const Hash256& txid, const json& answer);
  talvo::Result<void> take_merkle(const Asked& asked, const json& answer);
  talvo::Result<void> take_header(std::uint32_t height, const json& answer);
  talvo::Result<void> check_work(std::uint32_t height, const bitcoin::BlockHeader& header) const {
    return bitcoin::check_header_work(request_.network, height, header);
  }
  talvo::Result<chain::Update> finish();

  ElectrumClient& client_;
  const chain::FullScanRequest& request_;
  const ScanOptions& options_;
  FeeEstimates* fee_estimates_;

  std::vector<ElectrumRequest> requests_;
  std::vector<Asked> asked_;

  // Windows grow from the histories' claims, so the next scripts go out in
  // the flight that fetches the claimed transactions.
  std::map<chain::Keychain, KeychainWindow> windows_;
  std::map<chain::Keychain, std::optional<std::uint32_t>> used_;  // settled claims only
  std::optional<std::uint32_t> tip_height_;
  ServerBlocks blocks_;
  std::map<Hash256, std::int64_t> wallet_txs_;            // txid -> height from the histories
  std::map<Hash256, bitcoin::Transaction> transactions_;  // wallet's and previous ones
  std::set<Hash256> requested_txs_;
  std::set<Hash256> requested_proofs_;
  std::map<std::uint32_t, bitcoin::BlockHeader> headers_;  // anchors' blocks by height
  std::set<std::uint32_t> requested_headers_;
  std::map<Hash256, MerkleProof> proofs_;                                  // by txid
  std::vector<HistoryClaim> claims_;                                       // not judged yet
  std::map<chain::Keychain, std::vector<bitcoin::Bytes>> update_scripts_;  // every script asked, by index
  std::set<Hash256> owned_txs_;                   // seen touching a script whose history named them
  std::map<Hash256, std::size_t> fetched_bytes_;  // raw size of each transaction fetched
  std::size_t foreign_bytes_ = 0;                 // of transactions dropped as none of the wallet's
  std::size_t unproven_bytes_ = 0;  // foreign_bytes_ and those fetched, not shown to be the wallet's
  std::map<Hash256, std::vector<bitcoin::Bytes>> claimed_scripts_;  // scripts whose histories name a txid
};

void Scan::plan_handshake() {
  ask({"server.version", json::array({ELECTRUM_CLIENT_NAME, ELECTRUM_PROTOCOL_VERSION})},
      {Asked::Kind::Version});
  ask({"blockchain.headers.subscribe", json::array()}, {Asked::Kind::Tip});
  // block.headers answers a height above the server's tip with no header
  // rather than an error, so a server behind the wallet is not a failure.
  for (const std::uint32_t height : local_heights_to_check(request_.chain_tip))
    ask({"blockchain.block.headers", json::array({height, 1})}, {Asked::Kind::LocalBlock, height});
  // Fee estimates ride along in the first flight: no exchange of their own.
  if (fee_estimates_) {
    for (std::uint32_t i = 0; i < FEE_TARGET_BLOCKS.size(); ++i) {
      ElectrumRequest estimate{"blockchain.estimatefee", json::array({FEE_TARGET_BLOCKS[i]})};
      estimate.optional = true;
      ask(std::move(estimate), {Asked::Kind::FeeEstimate, i});
    }
  }
}

talvo::Result<void> Scan::plan_scripts() {
  auto scripts = scripts_to_ask(windows_, options_, ELECTRUM_BATCH_SIZE);
  if (!scripts) return std::unexpected(scripts.error());
  for (const auto& [keychain, index] : *scripts) {
    auto script = request_.scripts(keychain)(index);
    update_scripts_[keychain].push_back(script);  // windows grow from index 0 without holes
    const std::string hash = script_hash_hex(script);
    ask({"blockchain.scripthash.get_history", json::array({hash})},
        {Asked::Kind::History, 0, keychain, index, {}, std::move(script)});
  }
  return {};
}

// A claim is settled as used once a fetched transaction of it touches its
// script, and dropped once all of them and the outputs they spend are here
// and none does. Only settled claims make an index used in the update; the
// windows grew from the claims already (take_history), and the script cap
// ends a server listing history for every script.
talvo::Result<void> Scan::judge_claims() {
  const SpentOutputLookup spent = fetched_outputs();
  std::vector<Hash256> dropped;
  std::erase_if(claims_, [&](const HistoryClaim& claim) {
    bool complete = true;
    for (const auto& txid : claim.txids) {
      const auto tx = transactions_.find(txid);
      if (tx == transactions_.end()) {
        complete = false;
        continue;
      }
      if (touches_script(tx->second, claim.script, spent)) {
        auto& last_used = used_[claim.keychain];
        last_used = std::max(last_used.value_or(0), claim.index);
        for (const auto& own : claim.txids) {
          const auto found = transactions_.find(own);
          if (found != transactions_.end() && touches_script(found->second, claim.script, spent))
            owned_txs_.insert(own);
        }
        return true;
      }
      if (bitcoin::is_coinbase(tx->second)) continue;
      for (const auto& input : tx->second.inputs)
        complete = complete && transactions_.contains(input.prevout.txid);
    }
    if (complete) dropped.insert(dropped.end(), claim.txids.begin(), claim.txids.end());
    return complete;
  });
  // A transaction no history holds up is none of the wallet's: it leaves the
  // scan, and its bytes count against the bound for such transactions, as do
  // those fetched and not shown to be the wallet's yet.
  std::set<Hash256> still_claimed;
  for (const auto& claim : claims_) still_claimed.insert(claim.txids.begin(), claim.txids.end());
  for (const auto& txid : dropped) {
    if (owned_txs_.contains(txid) || still_claimed.contains(txid) || !wallet_txs_.contains(txid)) continue;
    foreign_bytes_ += fetched_bytes_[txid];
    forget_transaction(txid);
  }
  unproven_bytes_ = foreign_bytes_;
  for (const auto& [txid, height] : wallet_txs_) {
    const auto fetched = fetched_bytes_.find(txid);
    if (fetched != fetched_bytes_.end() && !owned_txs_.contains(txid)) unproven_bytes_ += fetched->second;
  }
  return check_unproven();
}

talvo::Result<void> Scan::check_unproven() const {
  if (unproven_bytes_ <= options_.max_foreign_bytes) return {};
  return talvo::fail(talvo::ErrorKind::server, "the server named more than " +
                                                   std::to_string(options_.max_foreign_bytes) +
                                                   " bytes of transactions that are none of the wallet's");
}

// Out of the update, and asked again should a wallet transaction spend it.
void Scan::forget_transaction(const Hash256& txid) {
  wallet_txs_.erase(txid);
  transactions_.erase(txid);
  requested_txs_.erase(txid);
  requested_proofs_.erase(txid);
  proofs_.erase(txid);
  fetched_bytes_.erase(txid);
  claimed_scripts_.erase(txid);
}

void Scan::plan_transactions() {
  auto ask_tx = [&](const Hash256& txid) {
    if (requested_txs_.insert(txid).second)
      ask({"blockchain.transaction.get", json::array({bitcoin::txid_to_hex(txid)})},
          {Asked::Kind::Transaction, 0, {}, 0, txid});
  };
  for (const auto& [txid, height] : wallet_txs_) {
    ask_tx(txid);
    if (height <= 0) continue;
    const auto h = static_cast<std::uint32_t>(height);
    if (requested_proofs_.insert(txid).second)
      ask({"blockchain.transaction.get_merkle", json::array({bitcoin::txid_to_hex(txid), h})},
          {Asked::Kind::Merkle, h, {}, 0, txid});
    if (requested_headers_.insert(h).second)
      ask({"blockchain.block.header", json::array({h})}, {Asked::Kind::Header, h});
  }
  // Transactions whose outputs the wallet's transactions spend, for amounts.
  for (const auto& [txid, height] : wallet_txs_) {
    const auto found = transactions_.find(txid);
    if (found == transactions_.end() || bitcoin::is_coinbase(found->second)) continue;
    for (const auto& input : found->second.inputs) ask_tx(input.prevout.txid);
  }
}

talvo::Result<void> Scan::take_transaction(const Hash256& txid, const json& answer) {
  if (!answer.is_string()) return undecodable();
  const auto raw = bitcoin::from_hex(answer.get<std::string>());
  if (!raw) return undecodable();
  auto tx = bitcoin::parse_transaction(*raw);
  if (!tx) return undecodable();
  if (bitcoin::compute_txid(*tx) != txid)
    return talvo::fail("server sent a transaction that does not match the id " + bitcoin::txid_to_hex(txid));
  fetched_bytes_[txid] = raw->size();
  // A transaction paying to a script whose history named it is the wallet's
  // at once; any other counts as unproven until the flight is judged, so a
  // flood of them ends the scan before the flight is over.
  if (wallet_txs_.contains(txid)) {
    const SpentOutputLookup spent = fetched_outputs();
    bool owned = false;
    for (const auto& script : claimed_scripts_[txid]) owned = owned || touches_script(*tx, script, spent);
    if (owned) {
      owned_txs_.insert(txid);
    } else {
      unproven_bytes_ += raw->size();
      if (auto within = check_unproven(); !within) return within;
    }
  }
  transactions_.emplace(txid, std::move(*tx));
  return {};
}

// The server's tip: its height and header, which must carry the network's
// work.
talvo::Result<void> Scan::take_tip(const json& answer) {
  if (!answer.is_object()) return undecodable();
  const auto height = number_field(answer, "height");
  const auto header = hex_header_field(answer);
  if (!height || !header || *height > chain::MAX_KEYCHAIN_INDEX) return undecodable();
  tip_height_ = static_cast<std::uint32_t>(*height);
  if (auto tip = check_tip(request_.network, *tip_height_, *header); !tip) return tip;
  return blocks_.add(*tip_height_, bitcoin::block_hash(*header));
}

// The server's block at a height of the wallet's local chain: no header when
// the server is not that far yet.
talvo::Result<void> Scan::take_local_block(std::uint32_t height, const json& answer) {
  if (!answer.is_object()) return undecodable();
  const auto count = number_field(answer, "count");
  if (!count) return undecodable();
  if (*count == 0) return {};
  const auto header = hex_header_field(answer);
  if (*count != 1 || !header) return undecodable();
  if (auto work = check_work(height, *header); !work) return work;
  return blocks_.add(height, bitcoin::block_hash(*header));
}

// A script's history: its transactions become a claim to judge once they are
// fetched.
talvo::Result<void> Scan::take_history(const Asked& asked, const json& answer) {
  const auto entries = parse_history(answer);
  if (!entries) return undecodable();
  if (entries->empty()) return {};
  HistoryClaim claim{asked.keychain, asked.index, asked.script, {}};
  for (const auto& entry : *entries) {
    claim.txids.push_back(entry.txid);
    claimed_scripts_[entry.txid].push_back(asked.script);
    // A transaction seen confirmed in one history keeps that height.
    auto [slot, inserted] = wallet_txs_.emplace(entry.txid, entry.height);
    if (!inserted && slot->second <= 0 && entry.height > 0) slot->second = entry.height;
  }
  if (wallet_txs_.size() > options_.max_transactions)
    return talvo::fail("the wallet's history is larger than " + std::to_string(options_.max_transactions) +
                       " transactions");
  auto& claimed = windows_[asked.keychain].last_used;
  claimed = std::max(claimed.value_or(0), asked.index);
  claims_.push_back(std::move(claim));
  return {};
}

talvo::Result<void> Scan::take_merkle(const Asked& asked, const json& answer) {
  auto proof = parse_merkle_proof(answer);
  if (!proof) return undecodable();
  if (auto height = check_proof_height(asked.txid, *proof, asked.height); !height) return height;
  proofs_[asked.txid] = std::move(*proof);
  return {};
}

// The header of a block holding a wallet transaction, kept for its proof.
talvo::Result<void> Scan::take_header(std::uint32_t height, const json& answer) {
  const auto header = header_from_json(answer);
  if (!header) return undecodable();
  if (auto work = check_work(height, *header); !work) return work;
  headers_[height] = *header;
  return blocks_.add(height, bitcoin::block_hash(*header));
}

talvo::Result<void> Scan::take(const Asked& asked, const json& answer) {
  switch (asked.kind) {
    case Asked::Kind::Version:
      return {};
    case Asked::Kind::Tip:
      return take_tip(answer);
    case Asked::Kind::LocalBlock:
      return take_local_block(asked.height, answer);
    case Asked::Kind::History:
      return take_history(asked, answer);
    case Asked::Kind::Transaction:
      return take_transaction(asked.txid, answer);
    case Asked::Kind::Merkle:
      return take_merkle(asked, answer);
    case Asked::Kind::FeeEstimate:
      fee_estimates_->sat_per_vb[asked.height] = electrum_fee_estimate(answer);
      return {};
    case Asked::Kind::Header:
      return take_header(asked.height, answer);
  }
  return {};
}

talvo::Result<chain::Update> Scan::run() {
  client_.set_byte_budget({options_.max_flight_bytes});
  plan_handshake();
  while (true) {
    if (auto planned = plan_scripts(); !planned) return std::unexpected(planned.error());
    plan_transactions();
    if (requests_.empty()) break;
    const auto requests = std::move(requests_);
    const auto asked = std::move(asked_);
    requests_.clear();
    asked_.clear();
    // Each answer is taken as it arrives, so a flight holds no parsed answers.
    auto answered = client_.call_streaming(requests, [&](std::size_t i, ElectrumAnswer answer) {
      // An estimate the server refuses is simply not shown.
      if (answer.error && asked[i].kind == Asked::Kind::FeeEstimate) return talvo::Result<void>{};
      if (answer.error) return talvo::Result<void>(talvo::fail(electrum_server_error(*answer.error)));
      return take(asked[i], answer.result);
    });
    if (!answered) return std::unexpected(answered.error());
    if (auto judged = judge_claims(); !judged) return std::unexpected(judged.error());
    if (transactions_.size() > 2 * options_.max_transactions)
      return talvo::fail("the wallet's history is larger than " + std::to_string(options_.max_transactions) +
                         " transactions");
  }
  return finish();
}

talvo::Result<chain::Update> Scan::finish() {
  if (!tip_height_) return undecodable();
  chain::Update update;
  for (const auto& [txid, height] : wallet_txs_) {
    const auto tx = transactions_.find(txid);
    if (tx == transactions_.end()) return undecodable();
    update.transactions.push_back(std::move(tx->second));  // not looked up again
    if (height <= 0) {
      update.seen_times[txid] = options_.now();
      continue;
    }
    const auto proof = proofs_.find(txid);
    const auto block = headers_.find(static_cast<std::uint32_t>(height));
    if (proof == proofs_.end() || block == headers_.end()) return undecodable();
    const auto& header = block->second;
    if (auto proven = check_merkle_proof(txid, proof->second, static_cast<std::uint32_t>(height), header);
        !proven)
      return std::unexpected(proven.error());
    update.anchors[txid] = chain::ConfirmationAnchor{
        {static_cast<std::uint32_t>(height), bitcoin::block_hash(header)}, header.time};
  }
  for (const auto& tx : update.transactions) {
    if (bitcoin::is_coinbase(tx)) continue;
    for (const auto& input : tx.inputs) {
      if (wallet_txs_.contains(input.prevout.txid)) continue;
      const auto found = transactions_.find(input.prevout.txid);
      if (found == transactions_.end()) return undecodable();
      const auto& previous = found->second;
      if (input.prevout.vout >= previous.outputs.size())
        return talvo::fail("transaction " + bitcoin::txid_to_hex(bitcoin::compute_txid(tx)) +
                           " spends an output its parent does not have");
      update.previous_outputs[input.prevout] = previous.outputs[input.prevout.vout];
    }
  }
  for (const auto& [keychain, last_used] : used_)
    if (last_used) update.last_used_index[keychain] = *last_used;
  update.derived_scripts = std::move(update_scripts_);
  auto checkpoint = blocks_.to_checkpoint();
  if (!checkpoint) return std::unexpected(checkpoint.error());
  update.chain = std::move(*checkpoint);
  return update;
}

}  // namespace

talvo::Result<chain::Update> electrum_full_scan(ElectrumClient& client, const chain::FullScanRequest& request,
                                                const ScanOptions& options, FeeEstimates* fee_estimates) {
  return Scan(client, request, options, fee_estimates).run();
}

}  // namespace network
