// The open wallet as the interface holds it, and the one message a wallet job
// sends back.
//
// An OpenWallet owns everything that lives while a wallet is open: the wallet
// itself and, on the Tor route, the Tor process (destroying the record stops
// Tor). It reaches the GUI thread by moving through the job's channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/one_shot_channel.h"
#include "platform/result.h"
#include "platform/secret_buffer.h"
#include "tor/bootstrap.h"
#include "wallet/loaded_wallet.h"
#include "wallet/sync_summary.h"

namespace app {

// The history window's rows (screens/history_table.h); only that window makes
// and reads them.
struct HistoryTable;

struct OpenWallet {
  // Present only when the Tor route is in use and the sync went through it.
  std::optional<tor::TorRuntime> tor{};
  wallet::LoadedWallet wallet;
  std::string receive_address{};
  std::string change_address{};
  // Offline: empty endpoint and every figure 0.
  wallet::SyncSummary sync{};
  std::string backend_label{};  // "ELECTRUM · TOR", "ESPLORA · DIRECT" or "OFFLINE"
  // The phrase of a wallet this job created, single-spaced; released once the
  // user confirms the backup. A job sends the phrase on its own channel; the
  // GUI thread moves it in here when the open wallet arrives.
  std::optional<platform::SecretBuffer> new_phrase{};
  std::optional<std::string> sync_error{};  // present exactly when offline
  // The history window's rows: made when the window first needs them, and
  // dropped whenever the wallet's transactions change (a recorded payment).
  std::shared_ptr<const HistoryTable> history{};
};

// What a dialog's preview was worked out for: when any of it differs, the
// wallet changed under the preview (a sync, a payment recorded) and the
// preview is made again.
struct WalletFigures {
  std::string receive_address;
  std::uint32_t tip_height = 0;
  std::size_t tx_count = 0;
  std::uint64_t total = 0;
  friend bool operator==(const WalletFigures&, const WalletFigures&) = default;
};

inline WalletFigures wallet_figures(const OpenWallet& open) {
  return {open.receive_address, open.wallet.chain.tip_height(), open.sync.tx_count, open.sync.total};
}

// The phrase of a wallet a job has just created. The job sends it the moment
// the vault holding it is written, ahead of its result, so the backup window
// shows it while the sync goes on; a job that opens an existing vault drops
// this sending end unsent.
using NewPhraseReceiver = platform::OneShotReceiver<platform::SecretBuffer>;
using NewPhraseSender = platform::OneShotSender<platform::SecretBuffer>;

// Either the open wallet or the error of a job that failed before a wallet
// existed.
using WalletJobResult = talvo::Result<OpenWallet>;
using WalletJobReceiver = platform::OneShotReceiver<WalletJobResult>;
using WalletJobSender = platform::OneShotSender<WalletJobResult>;

}  // namespace app
