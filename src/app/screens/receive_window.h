// Receive window, opened by the wallet screen's RECEIVE: the open wallet's
// receive address as a QR code of a payment link (BITCOIN:ADDRESS, with
// "?amount=" when an amount is asked for), the link's text under the code,
// the address with a COPY button, and an optional amount field. An amount
// the field cannot read shows why instead of a code: a code is never shown
// with an amount other than the one typed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/wallet_app.h"
#include "platform/result.h"

namespace app {

// The window's id (begin_dialog).
inline constexpr const char* RECEIVE_WINDOW_ID = "receive";

// The amount typed into the receive window, read as the send dialog reads
// its amount: nothing when the field is empty or blank, else satoshis or why
// the text is no amount.
talvo::Result<std::optional<std::uint64_t>> requested_amount(std::string_view text);

// The QR code's side in points for a window `window_height` points high: as
// large as the window leaves room for, within fixed bounds.
float receive_qr_side(float window_height);

// Draws the window while `*open` (WalletApp::receive_open) and a wallet is
// open; it closes with the wallet. Its close button clears `*open`.
void draw_receive_window(WalletApp& app, bool* open);

}  // namespace app
