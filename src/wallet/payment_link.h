// Payment links (BIP21): "bitcoin:<address>?amount=<BTC>&label=…", as pasted
// or read from a QR code. The recipient and, when named, the amount are
// taken; label and message are ignored; a parameter starting "req-" is one
// the payer must understand, and none is, so such a link is refused whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace wallet {

struct PaymentLink {
  std::string address;                  // as the recipient field takes it
  std::optional<std::uint64_t> amount;  // satoshis, when the link names one
};

// Whether `text` is meant as a payment link: it starts with "bitcoin:" in
// any case, after surrounding white space.
bool is_payment_link(std::string_view text);

// The link's recipient and amount, or why the link cannot be used. An address
// in upper case (QR codes carry bech32 so, to use their compact mode) is
// given back in lower case; any other is given back as written, for the
// payment's own address check to judge.
[[nodiscard]] talvo::Result<PaymentLink> parse_payment_link(std::string_view text);

}  // namespace wallet
