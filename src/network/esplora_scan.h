// The Esplora full scan: turns a wallet's FullScanRequest into an Update over
// an Esplora HTTP API, up to ESPLORA_PARALLEL_REQUESTS requests in flight.
//
// Each round sends every request the scan can already name: the recent
// blocks and the local blocks to compare (first round only), the transaction
// lists of every script of the stop-gap window not asked yet, and the next
// page of every list that filled its page with something new. The answers
// decide the next round; the first failing answer ends the scan. A script's
// index counts as used only when a listed transaction pays to or spends from
// it, and the scripts and pages asked are capped (ScanOptions).
// Every transaction is rebuilt from its JSON and must hash to its txid; its
// inputs' previous outputs come with it. The scan does not touch the wallet.
//
// With `fee_estimates` given, the first round also asks GET "/fee-estimates"
// and fills in what the server answers; a failing or unreadable answer leaves
// them out and never fails the scan.
#pragma once

#include <functional>
#include <vector>

#include "chain/update.h"
#include "network/http_client.h"
#include "network/scan_options.h"
#include "wallet/fee_estimates.h"
#include "platform/result.h"

namespace network {

// Confirmed transactions per page of a script's transaction list.
inline constexpr std::size_t ESPLORA_CHAIN_PAGE_SIZE = 25;

talvo::Result<chain::Update> esplora_full_scan(HttpClient& client,
                                               const chain::FullScanRequest& request,
                                               const ScanOptions& options = {},
                                               wallet::FeeEstimates* fee_estimates = nullptr);

// One round of requests to the answers in their order: HttpClient::send_all
// in the wallet; the fuzz targets answer from memory.
using EsploraRound =
    std::function<talvo::Result<std::vector<HttpResponse>>(const std::vector<HttpRequest>&)>;
talvo::Result<chain::Update> esplora_full_scan(const EsploraRound& send_round,
                                               const chain::FullScanRequest& request,
                                               const ScanOptions& options = {},
                                               wallet::FeeEstimates* fee_estimates = nullptr);

}  // namespace network
