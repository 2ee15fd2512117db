// Pipelined Electrum JSON-RPC over TLS; see electrum_client.h.
#include "network/electrum_client.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "network/server_json.h"

namespace network {
namespace {

talvo::Result<std::vector<nlohmann::json>> call_failed() {
  return talvo::fail(std::string(ELECTRUM_CALL_FAILED));
}

}  // namespace

talvo::Result<ElectrumClient> ElectrumClient::connect(const ElectrumAddress& address,
                                                      ClientSettings settings) {
  auto stream = TlsStream::connect(address.host, address.port, std::move(settings));
  if (!stream) return std::unexpected(stream.error());
  return ElectrumClient(std::move(*stream));
}

talvo::Result<std::string> ElectrumClient::read_line(TlsStream::Clock::time_point deadline) {
  std::size_t scanned = 0;
  for (;;) {
    if (const auto end = pending_.find('\n', scanned); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    scanned = pending_.size();
    if (pending_.size() > MAX_ELECTRUM_LINE_BYTES)
      return talvo::fail("answer line larger than " + std::to_string(MAX_ELECTRUM_LINE_BYTES) + " bytes");
    char chunk[16384];
    auto received = stream_.read_some(chunk, deadline);
    if (!received) return std::unexpected(received.error());
    if (*received == 0) return talvo::fail("connection closed by the server");
    stats_.bytes_received += *received;
    pending_.append(chunk, *received);
  }
}

talvo::Result<std::vector<nlohmann::json>> ElectrumClient::call_all(
    const std::vector<ElectrumRequest>& requests) {
  if (requests.size() <= max_in_flight_) return exchange(requests);
  std::vector<nlohmann::json> results;
  for (std::size_t start = 0; start < requests.size(); start += max_in_flight_) {
    const auto end = std::min(requests.size(), start + max_in_flight_);
    auto part = exchange({requests.begin() + start, requests.begin() + end});
    if (!part) return part;
    std::move(part->begin(), part->end(), std::back_inserter(results));
  }
  return results;
}

talvo::Result<std::vector<nlohmann::json>> ElectrumClient::exchange(
    const std::vector<ElectrumRequest>& requests) {
  std::vector<nlohmann::json> results(requests.size());
  if (requests.empty()) return results;
  std::unordered_map<std::uint64_t, std::size_t> waiting;  // id -> request index
  std::string wire;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const std::uint64_t id = next_id_++;
    waiting.emplace(id, i);
    wire += nlohmann::json{{"jsonrpc", "2.0"}, {"id", id}, {"method", requests[i].method},
                           {"params", requests[i].params}}
                .dump();
    wire += '\n';
  }
  auto deadline = TlsStream::Clock::now() + stream_.timeout();
  if (!stream_.write_all(wire, deadline)) return call_failed();
  stats_.requests += requests.size();
  stats_.bytes_sent += wire.size();
  ++stats_.round_trips;

  std::optional<nlohmann::json> server_error;
  while (!waiting.empty()) {
    auto line = read_line(deadline);
    if (!line) return call_failed();
    const auto message = parse_server_json(*line);
    if (!message.is_object()) return call_failed();
    const auto id_field = message.find("id");
    if (id_field == message.end() || id_field->is_null()) continue;  // a notification
    if (!id_field->is_number_unsigned()) return call_failed();
    const auto slot = waiting.find(id_field->get<std::uint64_t>());
    if (slot == waiting.end()) return call_failed();  // an id never asked for, or answered twice
    const std::size_t index = slot->second;
    waiting.erase(slot);
    deadline = TlsStream::Clock::now() + stream_.timeout();
    if (const auto error = message.find("error"); error != message.end() && !error->is_null()) {
      // Read on, so the connection stays in step, but report the first error.
      if (!server_error) server_error = *error;
      continue;
    }
    const auto result = message.find("result");
    if (result == message.end()) return call_failed();
    results[index] = *result;
  }
  if (server_error) return talvo::fail(std::string(ELECTRUM_SERVER_ERROR) + server_error->dump());
  return results;
}

talvo::Result<nlohmann::json> ElectrumClient::call(std::string method, nlohmann::json params) {
  auto results = call_all({ElectrumRequest{std::move(method), std::move(params)}});
  if (!results) return std::unexpected(results.error());
  return std::move(results->front());
}

}  // namespace network
