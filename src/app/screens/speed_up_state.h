// What the speed-up dialog keeps between frames: the pending payment it
// replaces, the new fee rate as typed, the review tick and the rate it
// covers, and the fee the replacement would pay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/jobs/open_wallet.h"
#include "app/screens/review_tick.h"
#include "wallet/replacement.h"

namespace app {

// The replacement's fee for the typed rate, worked out again only when the
// rate or the wallet changes.
struct SpeedUpPreview {
  // What it was worked out for: the rate and the wallet's figures.
  std::string fee_rate;
  WalletFigures wallet;
  bool computed = false;
  // The replacement's fee, or why there is none (a rate that does not
  // parse leaves both empty).
  std::optional<std::uint64_t> fee;
  std::string error;
};

struct SpeedUpState {
  bool open = false;
  // The payment as found when the dialog opened.
  wallet::ReplaceablePayment original;
  std::string fee_rate;
  bool confirmed = false;
  // The rate the tick was given for; any change to the field clears the tick.
  std::optional<std::string> reviewed_fee_rate;
  SpeedUpPreview preview;
};

}  // namespace app
