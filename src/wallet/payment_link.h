// Payment links (BIP21): "bitcoin:<address>?amount=<BTC>&label=…", as pasted
// or read from a QR code, and as the receive window's QR code carries them. The recipient and, when named,
// the amount are taken; label and message are ignored; a parameter starting "req-" is one the payer must
// understand, and none is, so such a link is refused whole.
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

// The link for a QR code asking for a payment to `address`: "BITCOIN:" and a
// bech32 address in upper case, so the code can hold them in its compact
// alphanumeric mode (any other address keeps its case), then, when `amount`
// is given, "?amount=" and the amount in BTC without trailing zeros.
// parse_payment_link reads it back to `address` and `amount`.
std::string make_payment_link(std::string_view address, std::optional<std::uint64_t> amount);

}  // namespace wallet
