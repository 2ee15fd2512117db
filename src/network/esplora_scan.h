// The Esplora full scan: turns a wallet's FullScanRequest into an Update over
// an Esplora HTTP API, up to ESPLORA_PARALLEL_REQUESTS requests in flight.
//
// The requests go out as one stream with up to that many in flight: first
// the recent blocks, the local blocks to compare and the transaction lists of
// the stop gap's scripts (20 of each keychain from index 0); then each answer
// adds what it makes necessary behind the requests already waiting: the next
// page of a list that filled its page with something new, the merkle proofs
// and block headers of the confirmed transactions it kept (on mainnet the
// tip's header too), and the lists of the scripts its use brings into the
// stop gap. No round waits for its slowest answer and no script past the stop
// gap is asked, so the round trips come to about the requests over the slots.
// The first failing answer ends the scan.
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

// One request to its answer: HttpClient in the wallet; the fuzz targets and
// tests answer from memory, one request at a time in the order asked.
using EsploraAnswer = std::function<talvo::Result<HttpResponse>(const HttpRequest&)>;
talvo::Result<chain::Update> esplora_full_scan(const EsploraAnswer& answer,
                                               const chain::FullScanRequest& request,
                                               const ScanOptions& options = {},
                                               FeeEstimates* fee_estimates = nullptr);

}  // namespace network
