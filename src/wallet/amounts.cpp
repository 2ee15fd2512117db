/*
 * Turns typed text into satoshis or a fee rate, and satoshis back into bitcoin text. Both parsers
 * trim white space, accept ASCII digits only and share one overflow-checked conversion, so the
 * digit check has to come before it. The amount parser says why it refuses a text, while the
 * fee-rate parser returns only nullopt.
 */
#include "wallet/amounts.h"

#include <algorithm>
#include <string>

#include "platform/white_space.h"

namespace wallet {

namespace {

constexpr const char* AMOUNT_TOO_LARGE = "amount is too large";

// True for empty text, which lets "2." through with an empty fraction; callers test for emptiness
// where digits are required.
bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits only, checked by the caller; nullopt when the value exceeds 64 bits.
std::optional<std::uint64_t> to_u64(std::string_view digits) {
  std::uint64_t value = 0;
  for (char c : digits) {
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since the product could wrap. After 1844674407370955161 a digit 5
    // still fits and gives UINT64_MAX, while a 6 is refused.
    if (value > (UINT64_MAX - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

}  // namespace

talvo::Result<std::uint64_t> parse_btc_amount(std::string_view typed) {
  const std::string_view trimmed = platform::trim_white_space(typed);
  if (trimmed.empty()) return talvo::fail("amount is empty");

  std::string text(trimmed);
  // A comma is a decimal separator and never groups thousands: "1,000.5" ends up with two full
  // stops and is refused.
  std::replace(text.begin(), text.end(), ',', '.');
  const auto shape_error = [] {
    return talvo::fail("use a positive BTC amount with no more than 8 decimals");
  };
  if (std::count(text.begin(), text.end(), '.') > 1) return shape_error();
  const auto dot = text.find('.');
  const std::string_view whole = std::string_view(text).substr(0, dot);
  const std::string_view fraction =
      dot == std::string::npos ? std::string_view() : std::string_view(text).substr(dot + 1);
  if (whole.empty() || !all_digits(whole) || !all_digits(fraction) || fraction.size() > 8)
    return shape_error();

  const auto whole_value = to_u64(whole);
  if (!whole_value) return talvo::fail(AMOUNT_TOO_LARGE);
  std::string padded(fraction);
  // Padding on the right turns decimals into satoshis: "0012" becomes "00120000", or 120000. Eight
  // digits always fit in 64 bits, so the result is dereferenced unchecked.
  padded.resize(8, '0');
  const std::uint64_t fraction_value = *to_u64(padded);

  if (*whole_value > (UINT64_MAX - fraction_value) / SATS_PER_BTC) return talvo::fail(AMOUNT_TOO_LARGE);
  const std::uint64_t sats = *whole_value * SATS_PER_BTC + fraction_value;
  if (sats == 0 || sats > MAX_MONEY_SATS) return talvo::fail("amount is outside the Bitcoin supply range");
  return sats;
}

std::optional<std::uint64_t> parse_fee_rate(std::string_view typed) {
  std::string_view text = platform::trim_white_space(typed);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || !all_digits(text)) return std::nullopt;
  const auto value = to_u64(text);
  if (!value || *value == 0) return std::nullopt;
  return value;
}

std::string format_btc_amount(std::uint64_t sats) {
  std::string text = std::to_string(sats / SATS_PER_BTC);
  const std::uint64_t fraction = sats % SATS_PER_BTC;
  if (fraction == 0) return text;
  std::string digits = std::to_string(fraction);
  // Restores the leading zeros that to_string drops: 120000 becomes "00120000", then "0012" once
  // the trailing zeros are cut.
  digits.insert(0, 8 - digits.size(), '0');
  digits.erase(digits.find_last_not_of('0') + 1);
  return text + "." + digits;
}

}  // namespace wallet
