// Payment links; see payment_link.h.
#include "wallet/payment_link.h"

#include <algorithm>
#include <cctype>

#include "platform/white_space.h"
#include "wallet/amounts.h"

namespace wallet {
namespace {

// Turns payment links into an address and amount and back, by plain string work that keeps no
// state. Parsing trims the text, checks scheme and length, splits the address from the query at
// the first question mark, then walks the parameters until one fails. Reading and writing share
// one prefix test that decides when an address may change case; the address itself is only checked
// for being non-empty.
constexpr std::string_view SCHEME = "bitcoin:";
// A link longer than this is no address and amount: it is refused unread.
constexpr std::size_t MAX_LINK_LENGTH = 2048;

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  // The length test must come first: std::equal reads as many characters of text as the prefix
  // has.
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           // tolower is undefined for negative values, which a plain char can hold for non-ASCII
           // bytes, hence the casts.
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool is_segwit(std::string_view address) {
  const std::string folded = lower(address);
  return folded.starts_with("bc1") || folded.starts_with("tb1") || folded.starts_with("bcrt1");
}

// Bech32 is read in either case but never mixed: an all upper-case segwit
// address is the same address in lower case. Base58 addresses keep their case.
std::string recipient_of(std::string_view address) {
  // Digits pass as upper case, while one lower-case letter makes this false, so "BC1Qab" is kept
  // as written.
  const bool upper = std::none_of(address.begin(), address.end(),
                                  [](char c) { return std::islower(static_cast<unsigned char>(c)); });
  return upper && is_segwit(address) ? lower(address) : std::string(address);
}

}  // namespace

bool is_payment_link(std::string_view text) {
  return starts_with_ignoring_case(platform::trim_white_space(text), SCHEME);
}

talvo::Result<PaymentLink> parse_payment_link(std::string_view text) {
  text = platform::trim_white_space(text);
  if (!starts_with_ignoring_case(text, SCHEME)) return talvo::fail("a payment link starts with bitcoin:");
  if (text.size() > MAX_LINK_LENGTH)
    return talvo::fail("payment link is longer than " + std::to_string(MAX_LINK_LENGTH) + " characters");
  text.remove_prefix(SCHEME.size());
  const std::size_t query_start = text.find('?');
  const std::string_view address = text.substr(0, query_start);
  if (address.empty()) return talvo::fail("payment link names no address");

  PaymentLink link{recipient_of(address), std::nullopt};
  std::string_view query =
      query_start == std::string_view::npos ? std::string_view() : text.substr(query_start + 1);
  // Each pass cuts one parameter off the front, so the loop ends; "amount=1&&label=x" yields
  // "amount=1", an empty piece that is skipped, and "label=x".
  while (!query.empty()) {
    const std::size_t end = query.find('&');
    const std::string_view parameter = query.substr(0, end);
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    if (parameter.empty()) continue;
    const std::size_t equals = parameter.find('=');
    // Only the key is folded, so "AMOUNT" and "REQ-" match too. Without an equals sign the whole
    // parameter is the key and the value is empty.
    const std::string key = lower(parameter.substr(0, equals));
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : parameter.substr(equals + 1);
    if (key == "amount") {
      // A second amount is refused even if it equals the first.
      if (link.amount) return talvo::fail("payment link names the amount twice");
      auto sats = parse_btc_amount(value);
      if (!sats) return talvo::fail("payment link amount: " + sats.error().message);
      link.amount = *sats;
    } else if (key.starts_with("req-")) {
      return talvo::fail("payment link requires \"" + key.substr(4) +
                         "\", which this wallet does not support");
    }
    // label, message and anything else not required: ignored.
  }
  return link;
}

std::string make_payment_link(std::string_view address, std::optional<std::uint64_t> amount) {
  std::string link = "BITCOIN:";
  if (is_segwit(address)) {
    // Base58 is case-sensitive, so only segwit addresses may be raised.
    for (const char c : address) link += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  } else {
    link += address;
  }
  if (amount) link += "?amount=" + format_btc_amount(*amount);
  return link;
}

}  // namespace wallet
