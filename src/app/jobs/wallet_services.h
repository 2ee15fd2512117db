// What the wallet job and the send dialog ask of the world outside the
// process: starting Tor, synchronising on either route and broadcasting. The
// program uses the real ones; tests hand in their own (a Tor that cannot
// start, a count of calls) and otherwise keep the real ones, which reach
// whatever servers TALVO_WALLET_ENDPOINTS names.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "bitcoin/transaction.h"
#include "chain/wallet.h"
#include "network/backend_kind.h"
#include "network/client_settings.h"
#include "platform/result.h"
#include "platform/secret_buffer.h"
#include "tor/bootstrap.h"
#include "wallet/sync_summary.h"
#include "wallet/vault_phrase.h"

namespace app {

struct WalletServices {
  // The watch reports the bootstrap's readings as they come.
  std::function<talvo::Result<tor::TorRuntime>(const tor::BootstrapWatch& watch)> start_tor;
  // Both syncs end with network::CANCELLED soon after `cancel` is raised.
  std::function<talvo::Result<wallet::SyncSummary>(chain::Wallet& wallet, const network::CancelFlag& cancel)>
      sync_direct;
  std::function<talvo::Result<wallet::SyncSummary>(chain::Wallet& wallet, const std::string& socks_address,
                                                   const network::CancelFlag& cancel)>
      sync_via_tor;
  std::function<talvo::Result<void>(const bitcoin::Transaction& tx, network::BackendKind kind,
                                    const std::string& endpoint, bool via_tor,
                                    const std::optional<std::string>& socks_address)>
      broadcast;
  // The phrase window's password check: the vault's phrase for a password.
  using ReadPhrase = std::function<talvo::Result<platform::SecretBuffer>(const std::filesystem::path& vault,
                                                                         std::string_view password)>;
  ReadPhrase read_phrase = wallet::read_vault_phrase;
};

// start_tor_runtime, sync_direct, sync_via_tor, broadcast_transaction and
// read_vault_phrase.
WalletServices product_wallet_services();

}  // namespace app
