// The Esplora full scan: turns a wallet's FullScanRequest into an Update over
// an Esplora HTTP API, up to ESPLORA_PARALLEL_REQUESTS requests in flight.
//
// Each round sends every request the scan can already name: the recent
// blocks and the local blocks to compare (first round only), the transaction
// lists of every script of the keychains' windows not asked yet (a window
// grows as Electrum's does, see KeychainWindow), the next page of
// every list that filled its page with something new, and the merkle proofs
// and block headers of the confirmed transactions the last round kept (on
// mainnet the tip's header too). The answers decide the next round; the first
// failing answer ends the scan.
//
// Every transaction is rebuilt from its JSON and must hash to its txid; its
// inputs' previous outputs come with it. Only a listed transaction that pays
// to or spends from the script it is listed for is kept, and only it makes
// the script's index used; the scripts and pages asked are capped, and so
// are the answer bytes held unread at once (ScanOptions): each answer is
// taken as soon as it is complete. As on
// Electrum, a confirmation counts only once its merkle proof folds to the
// merkle root of its block's header, whose hash is the listed block's and
// whose work is checked (bitcoin::check_header_work); on mainnet the tip's
// header must pass the same check at a height no lower than the recent
// checkpoint. The scan does not touch the wallet.
//
// With `fee_estimates` given, the first round also asks GET "/fee-estimates"
// and fills in what the server answers; a failing or unreadable answer leaves
// them out and never fails the scan.
#pragma once

#include <functional>
#include <vector>

#include "chain/update.h"
#include "network/fee_hints.h"
#include "network/http_client.h"
#include "network/scan_options.h"
#include "platform/result.h"

namespace network {

// Confirmed transactions per page of a script's transaction list.
inline constexpr std::size_t ESPLORA_CHAIN_PAGE_SIZE = 25;

talvo::Result<chain::Update> esplora_full_scan(HttpClient& client, const chain::FullScanRequest& request,
                                               const ScanOptions& options = {},
                                               FeeEstimates* fee_estimates = nullptr);

// One round of requests to the answers in their order: HttpClient::send_all
// in the wallet; the fuzz targets answer from memory.
using EsploraRound = std::function<talvo::Result<std::vector<HttpResponse>>(const std::vector<HttpRequest>&)>;
talvo::Result<chain::Update> esplora_full_scan(const EsploraRound& send_round,
                                               const chain::FullScanRequest& request,
                                               const ScanOptions& options = {},
                                               FeeEstimates* fee_estimates = nullptr);

}  // namespace network
