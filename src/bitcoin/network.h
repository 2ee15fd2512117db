// The two networks a wallet can live on.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace bitcoin {

enum class NetworkKind { Bitcoin, Signet };

// The name stored in the vault: "bitcoin" or "signet".
constexpr std::string_view network_name(NetworkKind n) {
  return n == NetworkKind::Bitcoin ? "bitcoin" : "signet";
}

constexpr std::optional<NetworkKind> network_from_name(std::string_view name) {
  if (name == "bitcoin") return NetworkKind::Bitcoin;
  if (name == "signet") return NetworkKind::Signet;
  return std::nullopt;
}

// BIP44 coin type: 0 on mainnet, 1 on every test network.
constexpr std::uint32_t coin_type(NetworkKind n) { return n == NetworkKind::Bitcoin ? 0 : 1; }

// Human-readable part of SegWit addresses.
constexpr std::string_view bech32_hrp(NetworkKind n) { return n == NetworkKind::Bitcoin ? "bc" : "tb"; }

}  // namespace bitcoin
