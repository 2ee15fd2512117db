// The line under the send dialog's fields: what the payment typed so far
// would cost, "Fee: N sat · Total: M sat", from the payment builder's own
// coin selection without signing or taking a change address. It is worked
// out again only when a field or the wallet changes, not every frame, and it
// keeps the random seed of its selection so the payment, built with the same
// seed, spends the same coins and pays the same fee.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/jobs/open_wallet.h"
#include "app/ui/texts.h"
#include "wallet/random_source.h"

namespace app {

struct SendPreview {
  // What it was worked out for: the three fields and the wallet's state.
  std::string recipient;
  std::string amount;
  std::string fee_rate;
  WalletFigures wallet;
  bool computed = false;

  std::array<std::uint8_t, 32> seed{};
  // Absent when a field does not parse or the payment cannot be built.
  std::optional<std::uint64_t> fee;
  std::uint64_t amount_sats = 0;
};

// Works the preview out again when the fields or `open`'s wallet differ from
// what it was made for; otherwise leaves it alone.
void refresh_send_preview(SendPreview& preview, const std::string& recipient, const std::string& amount,
                          const std::string& fee_rate, const OpenWallet& open);

// "Fee: N sat · Total: M sat", or empty when there is no fee to show.
std::string send_preview_line(const SendPreview& preview, Language language);

// The selection's draws for a payment of exactly these fields: the preview's
// seed when it was made for them, else empty (the system's generator).
wallet::RandomSource payment_random(const SendPreview& preview, const std::string& recipient,
                                    const std::string& amount, const std::string& fee_rate);

}  // namespace app
