// An Electrum protocol client on one verified TLS connection: newline-
// delimited JSON-RPC 2.0. Requests of one call are written together, each as
// its own line (JSON-array batches are not understood by every server), and
// answers are matched by id in whatever order they come; messages without an
// id (subscription notifications) are skipped. No retries, no reconnection.
//
// Memory stays bounded whatever the server sends: a line is refused past the
// size its request allows, a call (one flight of requests) has a byte budget
// over the lines held before the caller has taken them, and answers can be
// handed to the caller one by one as they arrive, so a flight never holds all
// of its parsed answers at once.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "network/byte_budget.h"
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
  // The longest answer line accepted for this request (at most
  // MAX_ELECTRUM_LINE_BYTES); a longer one fails the call.
  std::size_t max_answer_bytes = MAX_ELECTRUM_LINE_BYTES;
  // An answer the caller can do without: one longer than max_answer_bytes is
  // handed on as an error answer instead of failing the call.
  bool optional = false;
};

// One answer: its result, or the server's error value when it refused.
struct ElectrumAnswer {
  nlohmann::json result;
  std::optional<nlohmann::json> error;
};

// ELECTRUM_SERVER_ERROR + the error value as JSON text.
std::string electrum_server_error(const nlohmann::json& error);

class ElectrumClient {
 public:
  // Receives each answer as it arrives, with the index of its request. An
  // error returned ends the call with that error.
  using AnswerSink = std::function<talvo::Result<void>(std::size_t index, ElectrumAnswer answer)>;

  // Opens the connection (see TlsStream::connect); no request is sent yet.
  static talvo::Result<ElectrumClient> connect(const ElectrumAddress& address, ClientSettings settings);

  // Writes every request, then reads until each has its answer, handing each
  // to `sink` at once. Fails with ELECTRUM_CALL_FAILED when the connection
  // breaks, the time limit passes or an answer cannot be decoded or is longer
  // than its request allows; and with a message naming the budget when the
  // lines held at once pass the byte budget. The time limit runs from the
  // write and from each answer received.
  talvo::Result<void> call_streaming(const std::vector<ElectrumRequest>& requests, const AnswerSink& sink);

  // Every answer in the order of `requests`, server errors included.
  talvo::Result<std::vector<ElectrumAnswer>> call_each(const std::vector<ElectrumRequest>& requests);

  // Results in the order of `requests`; an error answer to any of them fails
  // the call with electrum_server_error of the first one.
  talvo::Result<std::vector<nlohmann::json>> call_all(const std::vector<ElectrumRequest>& requests);

  talvo::Result<nlohmann::json> call(std::string method, nlohmann::json params = nlohmann::json::array());

  const TransportStats& stats() const { return stats_; }

  // Bytes of answer lines held at once in one call, not yet taken by the sink.
  void set_byte_budget(ByteBudget budget) { meter_.set_budget(budget); }

  // At most this many requests outstanding at once (default: all of a call).
  // 1 makes every request wait for the answer before it: the baseline the
  // benchmark compares the pipelined scan with.
  void set_max_in_flight(std::size_t limit) { max_in_flight_ = limit == 0 ? 1 : limit; }

 private:
  talvo::Result<void> exchange(const std::vector<ElectrumRequest>& requests, std::size_t first_index,
                               const AnswerSink& sink);

  explicit ElectrumClient(TlsStream stream) : stream_(std::move(stream)) {}
  talvo::Result<std::string> read_line(TlsStream::Clock::time_point deadline);

  TlsStream stream_;
  std::string pending_;  // bytes received after the last complete line
  std::uint64_t next_id_ = 0;
  std::size_t max_in_flight_ = SIZE_MAX;
  ByteMeter meter_;
  TransportStats stats_;
};

}  // namespace network
