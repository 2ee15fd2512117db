// The send dialog open over a synced Signet wallet without coins, in English
// on the direct route, with a valid recipient typed: the fixture of the tests
// of the dialog's own controls (no server, no payment).
#pragma once

#include <functional>

#include "ui_harness.h"

namespace app::testing {

// BIP173's Signet/testnet P2WPKH example.
inline constexpr const char* SEND_RECIPIENT = "tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx";

// Wide enough that the dialog at the centre leaves the wallet screen's
// buttons on the left free.
inline const ImVec2 WIDE_WINDOW{2400, 800};

struct SendDialog {
  // `before_first_frame` changes the app before the dialog is first drawn
  // (services, the server's estimates).
  explicit SendDialog(ImVec2 size = WIDE_WINDOW,
                      const std::function<void(WalletApp&)>& before_first_frame = {})
      : ui(size) {
    ui.app().language = Language::English;
    ui.app().use_tor = false;
    ui.app().open_wallet.emplace(make_open_wallet("ESPLORA · DIRECT", bitcoin::NetworkKind::Signet));
    ui.app().send_open = true;
    ui.app().send_recipient = SEND_RECIPIENT;
    if (before_first_frame) before_first_frame(ui.app());
    // A new window takes a few frames to size itself and settle.
    for (int i = 0; i < 3; ++i) ui.frame();
  }
  UiHarness ui;
};

}  // namespace app::testing
