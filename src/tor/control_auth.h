// Tor's SAFECOOKIE authentication, seen from the controller: both sides prove
// they know the control cookie with an HMAC-SHA256 over the cookie and two
// nonces, the server first, so a listener that does not know the cookie learns
// nothing made from it. Also the readers of the control replies the wallet
// checks a Tor by: its process id and its SOCKS listeners.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tor {

// The cookie file Tor writes into its data directory on start.
inline constexpr std::string_view CONTROL_COOKIE_NAME = "control_auth_cookie";
inline constexpr std::size_t CONTROL_COOKIE_SIZE = 32;
inline constexpr std::size_t SAFECOOKIE_NONCE_SIZE = 32;

using SafeCookieHash = std::array<std::uint8_t, 32>;
using SafeCookieNonce = std::array<std::uint8_t, SAFECOOKIE_NONCE_SIZE>;

// Tor's answer to AUTHCHALLENGE.
struct AuthChallengeReply {
  SafeCookieHash server_hash{};
  SafeCookieNonce server_nonce{};
};

// "250 AUTHCHALLENGE SERVERHASH=<64 hex> SERVERNONCE=<64 hex>", the line
// without its CR LF; hex digits of either case. Nothing for any other line.
std::optional<AuthChallengeReply> parse_authchallenge_reply(std::string_view line);

// HMAC-SHA256 keyed with Tor's constant for that direction, over
// cookie | client nonce | server nonce.
SafeCookieHash safecookie_server_hash(std::span<const std::uint8_t> cookie,
                                      const SafeCookieNonce& client_nonce,
                                      const SafeCookieNonce& server_nonce);
SafeCookieHash safecookie_controller_hash(std::span<const std::uint8_t> cookie,
                                          const SafeCookieNonce& client_nonce,
                                          const SafeCookieNonce& server_nonce);

// Constant-time comparison.
bool same_hash(const SafeCookieHash& a, const SafeCookieHash& b);

// Upper-case hex, as Tor writes it.
std::string hex_upper(std::span<const std::uint8_t> bytes);

// The value of a "250-<key>=<value>" line of a GETINFO reply, when the line
// is complete (ends in CR LF). Only the single-line form: Tor gives the keys
// read here that way.
std::optional<std::string_view> getinfo_value(std::string_view reply, std::string_view key);

// A process id as GETINFO process/pid gives it: decimal digits, no sign.
std::optional<std::int64_t> parse_process_id(std::string_view value);

// The entries of a GETINFO net/listeners/* value: quoted addresses separated
// by single spaces ("" for none). Nothing when the value has another form.
std::optional<std::vector<std::string>> parse_listener_list(std::string_view value);

}  // namespace tor
