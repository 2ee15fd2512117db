// The speed-up dialog's line under the fee rate: what the replacement at the
// typed rate would cost, "New fee: N sat · Difference: +D sat", or why the
// wallet cannot make it. Planned with the builder's own plan, without
// signing or taking a change address; worked out again only when the rate or
// the wallet changes.
#pragma once

#include <string>

#include "app/jobs/open_wallet.h"
#include "app/screens/speed_up_state.h"
#include "app/ui/texts.h"

namespace app {

// Works the preview out again when `state`'s rate or `open`'s wallet differ
// from what it was made for.
void refresh_speed_up_preview(SpeedUpState& state, const OpenWallet& open);

// The line to show: the fee and the difference, the error prefixed like a
// failed payment's, the fee-rate message for a rate that does not parse.
std::string speed_up_preview_line(const SpeedUpState& state, Language language);

// The rate the dialog opens with: the server's fastest estimate when it is
// above the payment's rate, else the lowest rate above it.
std::uint64_t initial_speed_up_rate(const wallet::ReplaceablePayment& payment, const OpenWallet& open);

}  // namespace app
