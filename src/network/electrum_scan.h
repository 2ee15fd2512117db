// The Electrum full scan: turns a wallet's FullScanRequest into an Update by
// asking one connected server, checking everything it can.
//
// Requests are pipelined in flights: each flight is every request the scan
// can already name, written together, then all answers read. The first flight
// holds the handshake, the tip, the local blocks to compare and the whole
// stop-gap window of both keychains; later flights ask for the transactions,
// merkle proofs and block headers the histories named, the transactions whose
// outputs those spend, and further script windows while history continues.
// A fresh wallet costs one flight. A history naming transactions grows its
// keychain's window at once: the next scripts go out in the flight that
// fetches those transactions, and a window used near its end is followed by
// a larger one (KeychainWindow), so a deep wallet costs a number of flights
// that grows with the logarithm of its depth. A script's index counts as used
// in the update only once a fetched transaction of its history pays to or
// spends from it; the scripts asked are capped (ScanOptions::max_scripts), so
// a server claiming history for every script ends the scan.
//
// Checks: every raw transaction must hash to the txid it was asked for; a
// confirmed transaction gets its anchor only after its merkle proof folds to
// the merkle root of the header at its height. The scan does not touch the
// wallet; the caller applies the Update.
//
// With `fee_estimates` given, the first flight also asks
// "blockchain.estimatefee" for each of FEE_TARGET_BLOCKS and fills in what the
// server answers; a refused or unreadable estimate is left out and never
// fails the scan.
#pragma once

#include "chain/update.h"
#include "network/electrum_client.h"
#include "network/fee_hints.h"
#include "network/scan_options.h"
#include "platform/result.h"

namespace network {

inline constexpr std::string_view ELECTRUM_CLIENT_NAME = "talvo-wallet";
inline constexpr std::string_view ELECTRUM_PROTOCOL_VERSION = "1.4";

talvo::Result<chain::Update> electrum_full_scan(ElectrumClient& client, const chain::FullScanRequest& request,
                                                const ScanOptions& options = {},
                                                FeeEstimates* fee_estimates = nullptr);

}  // namespace network
