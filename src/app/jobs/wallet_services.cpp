// The real services: the Tor runtime, the wallet's sync over the network's
// connection strategy, and the broadcast.
#include "app/jobs/wallet_services.h"

#include "network/sync.h"
#include "wallet/sync.h"

namespace app {

// Each service is a lambda without captures that forwards to the real function, so the returned
// table holds no state of its own. read_phrase is not named here and so keeps its default,
// wallet::read_vault_phrase. The initialisers must follow the order in which WalletServices
// declares its members.
WalletServices product_wallet_services() {
  return {
      .start_tor =
          [](const tor::BootstrapWatch& watch) {
            tor::TorStartOptions options;
            // The watch travels inside the options, the only argument start_tor_runtime gets, so
            // it must be set before the call.
            options.watch = watch;
            return tor::start_tor_runtime(options);
          },
      .sync_direct = [](chain::Wallet& wallet,
                        const network::CancelFlag& cancel) { return wallet::sync_direct(wallet, cancel); },
      .sync_via_tor =
          [](chain::Wallet& wallet, const std::string& socks_address, const network::CancelFlag& cancel) {
            return wallet::sync_via_tor(wallet, socks_address, cancel);
          },
      .broadcast =
          [](const bitcoin::Transaction& tx, network::BackendKind kind, const std::string& endpoint,
             bool via_tor, const std::optional<std::string>& socks_address) {
            // via_tor and socks_address pass through as given; neither is derived from the other
            // here, so the caller sets both.
            return network::broadcast_transaction(tx, kind, endpoint, via_tor, socks_address);
          },
  };
}

}  // namespace app
