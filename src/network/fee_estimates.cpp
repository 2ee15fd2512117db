#include "network/fee_estimates.h"

#include <cmath>
#include <string>

#include "network/server_json.h"

namespace network {
namespace {

// A rate given as a JSON number of sat/vB × `scale` into thousandths of a
// sat/vB, rounded up; the range is checked before any conversion, so a huge
// or negative figure never reaches the integer.
std::optional<std::uint64_t> from_number(const nlohmann::json& value, double scale) {
  if (!value.is_number()) return std::nullopt;
  const double millisat = value.get<double>() * scale;
  if (!(millisat > 0) || millisat > double(MAX_FEE_ESTIMATE_SAT_PER_VB) * 1000) return std::nullopt;
  // A decimal figure a binary double cannot hold exactly is not rounded up
  // past the thousandth it names.
  const double rounded = std::ceil(millisat - 1e-6);
  return fee_estimate_from_millisat_per_vb(static_cast<std::uint64_t>(rounded < 1 ? 1 : rounded));
}

}  // namespace

std::optional<std::uint64_t> electrum_fee_estimate(const nlohmann::json& btc_per_kb) {
  // 1 BTC/kB = 10^8 sat per 1000 vB = 10^8 thousandths of a sat/vB.
  return from_number(btc_per_kb, 1e8);
}

FeeEstimates esplora_fee_estimates(std::string_view body) {
  FeeEstimates estimates;
  if (body.size() > MAX_FEE_ESTIMATES_BYTES) return estimates;
  const nlohmann::json table = parse_server_json(body);
  if (!table.is_object()) return estimates;
  for (std::size_t i = 0; i < FEE_TARGET_BLOCKS.size(); ++i) {
    const auto entry = table.find(std::to_string(FEE_TARGET_BLOCKS[i]));
    if (entry != table.end()) estimates.sat_per_vb[i] = from_number(*entry, 1e3);
  }
  return estimates;
}

}  // namespace network
