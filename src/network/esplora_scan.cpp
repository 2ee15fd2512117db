// Esplora full scan; see esplora_scan.h.
#include "network/esplora_scan.h"

#include <deque>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "bitcoin/proof_of_work.h"
#include "network/confirmation_proofs.h"
#include "network/fee_estimates.h"
#include "network/json_fields.h"
#include "network/scan_common.h"
#include "network/server_json.h"

namespace network {
namespace {

using bitcoin::Hash256;
using nlohmann::json;

// The longest answers an honest server gives: a header is 160 hex digits, a
// merkle proof at most MAX_MERKLE_BRANCH hashes of 64.
constexpr std::size_t MAX_HEADER_BODY_BYTES = 1024;
constexpr std::size_t MAX_PROOF_BODY_BYTES = 8 * 1024;

std::unexpected<talvo::Error> malformed(std::string_view what) {
  return talvo::fail("malformed answer from the server: " + std::string(what));
}

std::optional<bitcoin::TxOut> parse_output(const json& object) {
  if (!object.is_object()) return std::nullopt;
  const auto value = number_field(object, "value");
  auto script = hex_field(object, "scriptpubkey");
  if (!value || !script) return std::nullopt;
  return bitcoin::TxOut{*value, std::move(*script)};
}

// One transaction of a list, with what the JSON says about it besides.
struct ListedTransaction {
  bitcoin::Transaction tx;
  Hash256 txid;
  std::optional<chain::ConfirmationAnchor> anchor;
  std::map<bitcoin::OutPoint, bitcoin::TxOut> spent;
};

talvo::Result<ListedTransaction> parse_listed(const json& object) {
  if (!object.is_object()) return malformed("transaction");
  ListedTransaction listed;
  const auto txid = hash_field(object, "txid");
  const auto version = object.find("version");
  const auto locktime = number_field(object, "locktime");
  const auto vin = object.find("vin");
  const auto vout = object.find("vout");
  if (!txid || version == object.end() || !version->is_number_integer() || !locktime ||
      *locktime > UINT32_MAX || vin == object.end() || !vin->is_array() || vout == object.end() ||
      !vout->is_array())
    return malformed("transaction");
  listed.txid = *txid;
  listed.tx.version = static_cast<std::int32_t>(version->get<std::int64_t>());
  listed.tx.lock_time = static_cast<std::uint32_t>(*locktime);
  for (const auto& input : *vin) {
    if (!input.is_object()) return malformed("input");
    bitcoin::TxIn in;
    const auto prev_txid = hash_field(input, "txid");
    const auto prev_vout = number_field(input, "vout");
    const auto sequence = number_field(input, "sequence");
    auto script_sig = hex_field(input, "scriptsig");
    if (!prev_txid || !prev_vout || *prev_vout > UINT32_MAX || !sequence || *sequence > UINT32_MAX ||
        !script_sig)
      return malformed("input");
    in.prevout = {*prev_txid, static_cast<std::uint32_t>(*prev_vout)};
    in.sequence = static_cast<std::uint32_t>(*sequence);
    in.script_sig = std::move(*script_sig);
    if (const auto witness = input.find("witness"); witness != input.end() && !witness->is_null()) {
      if (!witness->is_array()) return malformed("witness");
      for (const auto& item : *witness) {
        auto bytes = item.is_string() ? bitcoin::from_hex(item.get<std::string>()) : std::nullopt;
        if (!bytes) return malformed("witness");
        in.witness.push_back(std::move(*bytes));
      }
    }
    const auto coinbase = bool_field(input, "is_coinbase");
    if (!coinbase) return malformed("input");
    if (!*coinbase) {
      const auto prevout_field = input.find("prevout");
      const auto prevout = prevout_field == input.end() ? std::nullopt : parse_output(*prevout_field);
      if (!prevout) return malformed("previous output");
      listed.spent[in.prevout] = *prevout;
    }
    listed.tx.inputs.push_back(std::move(in));
  }
  for (const auto& output : *vout) {
    auto out = parse_output(output);
    if (!out) return malformed("output");
    listed.tx.outputs.push_back(std::move(*out));
  }
  if (bitcoin::compute_txid(listed.tx) != listed.txid)
    return talvo::fail("server sent a transaction that does not match the id " +
                       bitcoin::txid_to_hex(listed.txid));
  const auto status = object.find("status");
  if (status == object.end() || !status->is_object()) return malformed("status");
  const auto confirmed = bool_field(*status, "confirmed");
  if (!confirmed) return malformed("status");
  if (*confirmed) {
    const auto height = number_field(*status, "block_height");
    const auto hash = hash_field(*status, "block_hash");
    const auto time = number_field(*status, "block_time");
    if (!height || *height > chain::MAX_KEYCHAIN_INDEX || !hash || !time) return malformed("status");
    listed.anchor = chain::ConfirmationAnchor{{static_cast<std::uint32_t>(*height), *hash}, *time};
  }
  return listed;
}

struct Asked {
  enum class Kind { Blocks, LocalBlock, Page, FeeEstimates, Proof, Header } kind;
  std::uint32_t height = 0;        // LocalBlock, Proof, Header
  chain::Keychain keychain{};      // Page
  std::uint32_t index = 0;         // Page
  std::string script_hash{};       // Page
  bitcoin::Bytes script{};         // Page
  std::optional<Hash256> after{};  // Page: the id a continuation page follows
  Hash256 id{};                    // Proof: the txid; Header: the block hash
};

// One script's list while its pages are followed: how many came, and every
// id they held, so a page that brings nothing new ends the list.
struct ListPaging {
  std::size_t pages = 0;
  std::set<Hash256> ids;
};

// Sends the requests, each answer handed to the sink as it completes; the
// sink may add requests, which go out too.
using EsploraStream =
    std::function<talvo::Result<void>(std::deque<HttpRequest>&, const HttpClient::ResponseSink&)>;

class Scan {
 public:
  Scan(const EsploraStream& send, const chain::FullScanRequest& request, const ScanOptions& options,
       FeeEstimates* fee_estimates)
      : send_(send), request_(request), options_(options), fee_estimates_(fee_estimates) {}

  talvo::Result<chain::Update> run();

 private:
  void ask(std::string path, Asked asked, std::size_t max_body_bytes = MAX_HTTP_BODY_BYTES) {
    requests_.push_back({HttpRequest::Method::Get, std::move(path), {}, max_body_bytes});
    asked_.push_back(std::move(asked));
  }
  void ask_header(std::uint32_t height, const Hash256& hash);
  void ask_proof(const Hash256& txid, const chain::ConfirmationAnchor& listed);
  // The estimates are hints: a bounded answer, and a failure that is no one
  // else's.
  void ask_fee_estimates() {
    requests_.push_back({HttpRequest::Method::Get, "/fee-estimates", {}, MAX_FEE_ESTIMATES_BYTES, true});
    asked_.push_back({Asked::Kind::FeeEstimates});
  }
  // Asks the lists of the scripts the stop gap now reaches.
  talvo::Result<void> ask_scripts();
  talvo::Result<void> take(const Asked& asked, const HttpResponse& response);
  talvo::Result<void> take_page(const Asked& asked, const std::string& body);
  talvo::Result<void> take_header(const Asked& asked, const std::string& body);
  talvo::Result<chain::Update> finish();

  const EsploraStream& send_;
  const chain::FullScanRequest& request_;
  const ScanOptions& options_;
  FeeEstimates* fee_estimates_;
  // Every request of the scan, in the order asked, and what each was for.
  std::deque<HttpRequest> requests_;
  std::deque<Asked> asked_;

  std::map<chain::Keychain, KeychainWindow> windows_;
  std::optional<std::uint32_t> tip_height_;
  ServerBlocks blocks_;
  chain::Update update_;
  std::map<Hash256, std::size_t> seen_;       // txid -> position in update_.transactions
  std::map<std::string, ListPaging> paging_;  // by script hash, lists still followed
  // Kept confirmed transactions: the block their list names, an anchor only
  // once the merkle proof folds to that block's header.
  std::map<Hash256, chain::ConfirmationAnchor> listed_anchors_;
  std::map<Hash256, MerkleProof> proofs_;  // by txid
  std::set<std::uint32_t> requested_headers_;
  std::map<std::uint32_t, bitcoin::BlockHeader> headers_;  // by height, work checked
};

// One header per block, checked against the hash the lists or the tip name.
void Scan::ask_header(std::uint32_t height, const Hash256& hash) {
  if (requested_headers_.insert(height).second)
    ask("/block/" + bitcoin::txid_to_hex(hash) + "/header",
        {.kind = Asked::Kind::Header, .height = height, .id = hash}, MAX_HEADER_BODY_BYTES);
}

// As on Electrum, a listed confirmation counts only with its merkle proof.
void Scan::ask_proof(const Hash256& txid, const chain::ConfirmationAnchor& listed) {
  ask("/tx/" + bitcoin::txid_to_hex(txid) + "/merkle-proof",
      {.kind = Asked::Kind::Proof, .height = listed.block.height, .id = txid}, MAX_PROOF_BODY_BYTES);
  ask_header(listed.block.height, listed.block.hash);
}

talvo::Result<void> Scan::take_page(const Asked& asked, const std::string& body) {
  const json page = parse_server_json(body);
  if (!page.is_array()) return malformed("transaction list");
  ListPaging& paging = paging_[asked.script_hash];
  ++paging.pages;
  std::size_t confirmed = 0;
  std::size_t fresh = 0;
  bool used = false;
  std::optional<Hash256> last_confirmed;
  for (const auto& item : page) {
    auto listed = parse_listed(item);
    if (!listed) return std::unexpected(listed.error());
    if (listed->anchor) {
      ++confirmed;
      last_confirmed = listed->txid;
    }
    if (paging.ids.insert(listed->txid).second) ++fresh;
    // Listed is not enough: only a transaction that really pays to or spends
    // from the script is kept and makes its index used, so a server cannot
    // fill the memory with transactions that are none of the wallet's.
    const bool touches = touches_script(listed->tx, asked.script, [&](const bitcoin::OutPoint& point) {
      const auto found = listed->spent.find(point);
      return found == listed->spent.end() ? nullptr : &found->second;
    });
    if (!touches) continue;
    used = true;
    if (seen_.contains(listed->txid)) continue;
    if (seen_.size() >= options_.max_transactions)
      return talvo::fail("the wallet's history is larger than " + std::to_string(options_.max_transactions) +
                         " transactions");
    if (listed->anchor) {
      if (auto added = blocks_.add(listed->anchor->block.height, listed->anchor->block.hash); !added)
        return added;
      listed_anchors_[listed->txid] = *listed->anchor;
      ask_proof(listed->txid, *listed->anchor);
    } else {
      update_.seen_times[listed->txid] = options_.now();
    }
    update_.previous_outputs.insert(listed->spent.begin(), listed->spent.end());
    seen_.emplace(listed->txid, update_.transactions.size());
    update_.transactions.push_back(std::move(listed->tx));
  }
  if (used) {
    auto& last_used = windows_[asked.keychain].last_used;
    last_used = std::max(last_used.value_or(0), asked.index);
  }
  // A list ends with a page that is not full, brings nothing new or ends
  // where it began: a server repeating itself cannot keep the scan paging.
  if (confirmed < ESPLORA_CHAIN_PAGE_SIZE || !last_confirmed || fresh == 0 || last_confirmed == asked.after) {
    paging_.erase(asked.script_hash);
    return {};
  }
  if (paging.pages >= options_.max_pages_per_script)
    return talvo::fail("the transaction list of one script runs past " +
                       std::to_string(options_.max_pages_per_script) + " pages");
  Asked next = asked;
  next.after = *last_confirmed;
  ask("/scripthash/" + asked.script_hash + "/txs/chain/" + bitcoin::txid_to_hex(*last_confirmed),
      std::move(next));
  return {};
}

// Every answer here but the optional estimates' has a success status: the
// client fails the call at the first other one.
talvo::Result<void> Scan::take(const Asked& asked, const HttpResponse& response) {
  switch (asked.kind) {
    case Asked::Kind::FeeEstimates:
      if (response.status >= 200 && response.status < 300)
        *fee_estimates_ = esplora_fee_estimates(response.body);
      return {};
    case Asked::Kind::Blocks: {
      const json blocks = parse_server_json(response.body);
      if (!blocks.is_array() || blocks.empty()) return malformed("blocks");
      Hash256 tip_hash{};
      for (const auto& block : blocks) {
        const auto height = block.is_object() ? number_field(block, "height") : std::nullopt;
        const auto hash = block.is_object() ? hash_field(block, "id") : std::nullopt;
        if (!height || *height > chain::MAX_KEYCHAIN_INDEX || !hash) return malformed("blocks");
        const auto h = static_cast<std::uint32_t>(*height);
        if (auto added = blocks_.add(h, *hash); !added) return added;
        if (!tip_height_ || h > *tip_height_) {
          tip_height_ = h;
          tip_hash = *hash;
        }
      }
      // On mainnet the tip's header must show the work and height of the
      // network's chain (decision 018), as the Electrum tip's does.
      if (request_.network == bitcoin::NetworkKind::Bitcoin) ask_header(*tip_height_, tip_hash);
      return {};
    }
    case Asked::Kind::LocalBlock: {
      const auto hash = bitcoin::txid_from_hex(response.body);
      if (!hash) return malformed("block hash");
      return blocks_.add(asked.height, *hash);
    }
    case Asked::Kind::Page:
      return take_page(asked, response.body);
    case Asked::Kind::Proof: {
      auto proof = parse_merkle_proof(parse_server_json(response.body));
      if (!proof) return malformed("merkle proof");
      if (auto height = check_proof_height(asked.id, *proof, asked.height); !height) return height;
      proofs_[asked.id] = std::move(*proof);
      return {};
    }
    case Asked::Kind::Header:
      return take_header(asked, response.body);
  }
  return {};
}

talvo::Result<void> Scan::take_header(const Asked& asked, const std::string& body) {
  const auto header = parse_header_hex(body);
  if (!header) return malformed("block header");
  if (bitcoin::block_hash(*header) != asked.id)
    return talvo::fail("server sent a block header that does not match the hash " +
                       bitcoin::txid_to_hex(asked.id));
  auto checked = asked.height == tip_height_
                     ? check_tip(request_.network, asked.height, *header)
                     : bitcoin::check_header_work(request_.network, asked.height, *header);
  if (!checked) return checked;
  headers_[asked.height] = *header;
  return {};
}

talvo::Result<void> Scan::ask_scripts() {
  auto scripts = scripts_to_ask(windows_, options_, 1, WindowGrowth::StopGapOnly);
  if (!scripts) return std::unexpected(scripts.error());
  for (const auto& [keychain, index] : *scripts) {
    bitcoin::Bytes script = request_.scripts(keychain)(index);
    update_.derived_scripts[keychain].push_back(script);  // windows grow from index 0 without holes
    std::string hash = script_hash_hex(script);
    ask("/scripthash/" + hash + "/txs",
        {Asked::Kind::Page, 0, keychain, index, hash, std::move(script), std::nullopt});
  }
  return {};
}

talvo::Result<chain::Update> Scan::run() {
  ask("/blocks", {Asked::Kind::Blocks});
  for (const std::uint32_t height : local_heights_to_check(request_.chain_tip))
    ask("/block-height/" + std::to_string(height), {Asked::Kind::LocalBlock, height});
  if (fee_estimates_) ask_fee_estimates();
  if (auto asked = ask_scripts(); !asked) return std::unexpected(asked.error());
  // One stream of requests: each answer asks what it makes necessary (the
  // next page, proofs, headers, the scripts its use brings into the stop
  // gap) behind the requests already waiting, so the slots never wait for a
  // whole round to end and no script past the stop gap is asked.
  auto answered = send_(requests_, [&](std::size_t i, const HttpResponse& response) -> talvo::Result<void> {
    if (auto taken = take(asked_[i], response); !taken) return taken;
    asked_[i].script = {};  // a taken answer's script is no longer needed
    return ask_scripts();
  });
  if (!answered) return std::unexpected(answered.error());
  return finish();
}

talvo::Result<chain::Update> Scan::finish() {
  if (!tip_height_) return malformed("blocks");
  // Every proof and header was asked with its transaction and answered.
  for (const auto& [txid, listed] : listed_anchors_) {
    const auto proof = proofs_.find(txid);
    const auto header = headers_.find(listed.block.height);
    if (proof == proofs_.end() || header == headers_.end()) return malformed("merkle proof");
    if (auto proven = check_merkle_proof(txid, proof->second, listed.block.height, header->second); !proven)
      return std::unexpected(proven.error());
    update_.anchors[txid] = chain::ConfirmationAnchor{listed.block, header->second.time};
  }
  for (const auto& [keychain, window] : windows_)
    if (window.last_used) update_.last_used_index[keychain] = *window.last_used;
  // Outputs of transactions in the update itself are not "previous" ones.
  std::erase_if(update_.previous_outputs,
                [&](const auto& entry) { return seen_.contains(entry.first.txid); });
  auto checkpoint = blocks_.to_checkpoint();
  if (!checkpoint) return std::unexpected(checkpoint.error());
  update_.chain = std::move(*checkpoint);
  return std::move(update_);
}

}  // namespace

talvo::Result<chain::Update> esplora_full_scan(HttpClient& client, const chain::FullScanRequest& request,
                                               const ScanOptions& options, FeeEstimates* fee_estimates) {
  client.set_byte_budget({options.max_flight_bytes});
  const EsploraStream send = [&client](std::deque<HttpRequest>& requests,
                                       const HttpClient::ResponseSink& sink) {
    return client.send_each(requests, sink);
  };
  return Scan(send, request, options, fee_estimates).run();
}

talvo::Result<chain::Update> esplora_full_scan(const EsploraAnswer& answer,
                                               const chain::FullScanRequest& request,
                                               const ScanOptions& options, FeeEstimates* fee_estimates) {
  const EsploraStream one_at_a_time = [&answer](std::deque<HttpRequest>& requests,
                                                const HttpClient::ResponseSink& sink) -> talvo::Result<void> {
    for (std::size_t i = 0; i < requests.size(); ++i) {
      auto response = answer(requests[i]);
      if (!response) return std::unexpected(response.error());
      if (auto taken = sink(i, std::move(*response)); !taken) return taken;
    }
    return {};
  };
  return Scan(one_at_a_time, request, options, fee_estimates).run();
}

}  // namespace network
