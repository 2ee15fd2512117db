// An Electrum protocol client on one verified TLS connection: newline-
// delimited JSON-RPC 2.0. Requests of one call are written together, each as
// its own line (JSON-array batches are not understood by every server), and
// answers are matched by id in whatever order they come; messages without an
// id (subscription notifications) are skipped. No retries, no reconnection.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "network/endpoint.h"
#include "network/tls_stream.h"
#include "network/transport_stats.h"
#include "platform/result.h"

namespace network {

// The message of every failure of a call other than the server's own error
// answer: time limit, broken connection, an answer that cannot be decoded.
inline constexpr std::string_view ELECTRUM_CALL_FAILED = "Made one or multiple attempts, all errored:\n";
inline constexpr std::string_view ELECTRUM_SERVER_ERROR = "Electrum server error: ";

struct ElectrumRequest {
  std::string method;
  nlohmann::json params = nlohmann::json::array();
};

class ElectrumClient {
 public:
  // Opens the connection (see TlsStream::connect); no request is sent yet.
  static talvo::Result<ElectrumClient> connect(const ElectrumAddress& address,
                                               ClientSettings settings);

  // Writes every request, then reads until each has its answer; results in
  // the order of `requests`. An error answer to any of them fails the call
  // with ELECTRUM_SERVER_ERROR + the error value; anything else that goes
  // wrong fails it with ELECTRUM_CALL_FAILED. The time limit runs from the
  // write and from each answer received.
  talvo::Result<std::vector<nlohmann::json>> call_all(const std::vector<ElectrumRequest>& requests);

  talvo::Result<nlohmann::json> call(std::string method, nlohmann::json params = nlohmann::json::array());

  const TransportStats& stats() const { return stats_; }

  // At most this many requests outstanding at once (default: all of a call).
  // 1 makes every request wait for the answer before it: the baseline the
  // benchmark compares the pipelined scan with.
  void set_max_in_flight(std::size_t limit) { max_in_flight_ = limit == 0 ? 1 : limit; }

 private:
  talvo::Result<std::vector<nlohmann::json>> exchange(const std::vector<ElectrumRequest>& requests);

  explicit ElectrumClient(TlsStream stream) : stream_(std::move(stream)) {}
  talvo::Result<std::string> read_line(TlsStream::Clock::time_point deadline);

  TlsStream stream_;
  std::string pending_;  // bytes received after the last complete line
  std::uint64_t next_id_ = 0;
  std::size_t max_in_flight_ = SIZE_MAX;
  TransportStats stats_;
};

}  // namespace network
