// Parsing and checking of endpoint texts; see endpoint.h.
#include "network/endpoint.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace network {
namespace {

// Letters, digits, dots and hyphens: DNS names and IPv4 literals. Nothing that
// could change the meaning of the URL built from it.
bool valid_host(std::string_view host) {
  // The empty test must come first, since front() on an empty view is undefined. Colons and
  // brackets fail the character test, so an IPv6 literal such as "[::1]" is refused.
  return !host.empty() && host.size() <= 253 && host.front() != '-' && host.front() != '.' &&
         std::all_of(host.begin(), host.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-';
         });
}

// from_chars skips no spaces and takes no sign here, so " 443" and "+443" both fail; leading zeros
// pass, and "0443" gives 443.
std::optional<std::uint16_t> parse_port(std::string_view text) {
  unsigned value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing stops at the first non-digit, so "50002x" is caught only by comparing end with the end
  // of the text. 70000 fits an unsigned and needs the range test, without which the cast below
  // would wrap it to 4464.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value == 0 || value > 65535)
    return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

talvo::Result<ElectrumAddress> parse_electrum_endpoint(std::string_view endpoint) {
  const auto bad = [&] {
    return talvo::fail("invalid Electrum endpoint \"" + std::string(endpoint) +
                       "\" (expected ssl://host:port)");
  };
  constexpr std::string_view scheme = "ssl://";
  if (!endpoint.starts_with(scheme)) return bad();
  const std::string_view rest = endpoint.substr(scheme.size());
  const auto colon = rest.rfind(':');
  if (colon == std::string_view::npos) return bad();
  const std::string_view host = rest.substr(0, colon);
  const auto port = parse_port(rest.substr(colon + 1));
  if (!valid_host(host) || !port) return bad();
  return ElectrumAddress{std::string(host), *port};
}

talvo::Result<void> check_esplora_endpoint(std::string_view endpoint) {
  const auto bad = [&] {
    return talvo::fail("invalid Esplora endpoint \"" + std::string(endpoint) +
                       "\" (expected https://host[:port][/path] without a trailing slash)");
  };
  constexpr std::string_view scheme = "https://";
  if (!endpoint.starts_with(scheme) || endpoint.ends_with('/')) return bad();
  std::string_view rest = endpoint.substr(scheme.size());
  const auto slash = rest.find('/');
  // Without a slash the count is npos, and substr then takes the whole rest.
  std::string_view authority = rest.substr(0, slash);
  if (slash != std::string_view::npos) {
    const std::string_view path = rest.substr(slash);
    const bool path_ok = std::all_of(path.begin(), path.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
             c == '-' || c == '_' || c == '.';
    });
    if (!path_ok || path.find("//") != std::string_view::npos) return bad();
  }
  if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    if (!parse_port(authority.substr(colon + 1))) return bad();
    // The port must be cut off before valid_host, which accepts no colon.
    authority = authority.substr(0, colon);
  }
  if (!valid_host(authority)) return bad();
  return {};
}

}  // namespace network
