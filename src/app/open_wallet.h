// The open wallet as the interface holds it, and the one message a wallet job
// sends back.
//
// Interim shape: the wallet job, the wallet engine and the backends are not
// connected yet, so `OpenWallet` carries only what the screens read. When the
// job lands, `network` gives way to the loaded wallet (whose network it is), and
// the Tor runtime and the sync summary join the record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "bitcoin/network.h"
#include "platform/one_shot_channel.h"

namespace app {

// Balances and counts the wallet screen shows (satoshis).
struct SyncFigures {
  std::uint64_t confirmed = 0;
  std::uint64_t trusted_pending = 0;
  std::uint64_t untrusted_pending = 0;
  std::uint64_t immature = 0;
  std::uint64_t total = 0;
  std::uint64_t tx_count = 0;
};

struct OpenWallet {
  bitcoin::NetworkKind network = bitcoin::NetworkKind::Bitcoin;
  std::string receive_address;
  std::string change_address;
  SyncFigures sync;
  std::string backend_label;              // "ELECTRUM · TOR", "ESPLORA · DIRECT" or "OFFLINE"
  std::optional<std::string> new_phrase;  // only right after a wallet was created
  std::optional<std::string> sync_error;  // present exactly when offline
};

// Either the error text of a job that failed before a wallet existed, or the
// open wallet.
using WalletJobResult = std::variant<std::string, OpenWallet>;
using WalletJobReceiver = platform::OneShotReceiver<WalletJobResult>;

}  // namespace app
