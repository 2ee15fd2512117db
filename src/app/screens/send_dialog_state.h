// What the send dialog keeps between frames beyond its three fields and its
// acknowledgement: what the user reviewed when ticking it, and whether MAX
// still decides the amount.
#pragma once

#include <optional>
#include <string>

#include "app/screens/review_tick.h"

namespace app {

// The recipient, amount and fee rate as one text, to tell whether any of them
// changed since the acknowledgement was ticked.
struct ReviewedInputs {
  std::string recipient;
  std::string amount;
  std::string fee_rate;
  friend bool operator==(const ReviewedInputs&, const ReviewedInputs&) = default;
};

// The amount MAX filled in, and the fee rate and recipient it was computed
// for: while the amount field still holds it, a new fee rate or recipient
// computes it again.
struct MaxAmountFill {
  std::string amount;
  std::string fee_rate;
  std::string recipient;
};

struct SendDialogState {
  // Set on the first frame that finds the acknowledgement ticked; any change
  // to what it holds clears the acknowledgement.
  std::optional<ReviewedInputs> reviewed;
  std::optional<MaxAmountFill> max_fill;
  // A payment link already reported as unusable, so that it is reported once.
  std::string refused_link;
};

}  // namespace app
