// A dialog's review tick and the fields it was given for. The tick covers the
// fields as they stood when it was ticked: any later change to them, typed or
// filled in, clears it, so a dialog pays only what the user looked at.
#pragma once

#include <optional>

namespace app {

// Called every frame after the tick box: forgets the fields while unticked,
// records them on the first ticked frame, and unticks once they differ.
template <class Fields>
void keep_review_current(bool& ticked, std::optional<Fields>& covered, const Fields& now) {
  if (!ticked) {
    covered.reset();
  } else if (!covered) {
    covered = now;
  } else if (*covered != now) {
    ticked = false;
    covered.reset();
  }
}

// Whether the tick stands for exactly these fields.
template <class Fields>
bool review_covers(bool ticked, const std::optional<Fields>& covered, const Fields& now) {
  return ticked && covered == now;
}

// Unticks: what the user ticks next is reviewed anew.
template <class Fields>
void withdraw_review(bool& ticked, std::optional<Fields>& covered) {
  ticked = false;
  covered.reset();
}

}  // namespace app
