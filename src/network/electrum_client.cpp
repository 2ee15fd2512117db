// Pipelined Electrum JSON-RPC over TLS; see electrum_client.h.
#include "network/electrum_client.h"

#include <algorithm>
#include <unordered_map>

#include "network/server_json.h"

namespace network {
namespace {

// Stands in for the cause: the errors of read_line and write_all are dropped in exchange, so
// callers get the same text whichever step failed.
std::unexpected<talvo::Error> call_failed() {
  return talvo::fail(talvo::ErrorKind::server, std::string(ELECTRUM_CALL_FAILED));
}

}  // namespace

std::string electrum_server_error(const nlohmann::json& error) {
  // The replace handler matters because the error value comes from the server: with the default
  // strict handler, dump throws on a string that is not valid UTF-8.
  return std::string(ELECTRUM_SERVER_ERROR) +
         error.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A failed connect hands on the stream's own error, unlike the later calls, which reduce theirs to
// one fixed message.
talvo::Result<ElectrumClient> ElectrumClient::connect(const ElectrumAddress& address,
                                                      ClientSettings settings) {
  auto stream = TlsStream::connect(address.host, address.port, std::move(settings));
  if (!stream) return std::unexpected(stream.error());
  return ElectrumClient(std::move(*stream));
}

talvo::Result<std::string> ElectrumClient::read_line(TlsStream::Clock::time_point deadline) {
  // Where the next search for a newline starts. With 40000 bytes pending and no newline among
  // them, the search after the next read begins at 40000, so a long line is not rescanned for
  // every chunk.
  std::size_t scanned = 0;
  for (;;) {
    // One read can bring several lines. The rest stays in pending_, and the next call returns from
    // it without reading the stream.
    if (const auto end = pending_.find('\n', scanned); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    scanned = pending_.size();
    // Reached only when no complete line is pending. Checked before each read, it lets pending_
    // pass the limit by at most one chunk of 16384 bytes.
    if (pending_.size() > MAX_ELECTRUM_LINE_BYTES)
      return talvo::fail(talvo::ErrorKind::server,
                         "answer line larger than " + std::to_string(MAX_ELECTRUM_LINE_BYTES) + " bytes");
    char chunk[16384];
    auto received = stream_.read_some(chunk, deadline);
    if (!received) return std::unexpected(received.error());
    if (*received == 0) return talvo::fail(talvo::ErrorKind::io, "connection closed by the server");
    stats_.bytes_received += *received;
    pending_.append(chunk, *received);
  }
}

talvo::Result<void> ElectrumClient::call_streaming(const std::vector<ElectrumRequest>& requests,
                                                   const AnswerSink& sink) {
  meter_.start_call();
  // With 5 requests and a limit of 2, the parts are 0-1, 2-3 and 4, with first indexes 0, 2 and 4.
  // The limit must not be 0, or start would never advance; set_max_in_flight turns 0 into 1.
  for (std::size_t start = 0; start < requests.size(); start += max_in_flight_) {
    const auto end = std::min(requests.size(), start + std::min(max_in_flight_, requests.size()));
    auto part = exchange(start == 0 && end == requests.size()
                             ? requests
                             : std::vector<ElectrumRequest>(requests.begin() + start, requests.begin() + end),
                         start, sink);
    if (!part) return part;
  }
  return {};
}

talvo::Result<void> ElectrumClient::exchange(const std::vector<ElectrumRequest>& requests,
                                             std::size_t first_index, const AnswerSink& sink) {
  if (requests.empty()) return {};
  std::unordered_map<std::uint64_t, std::size_t> waiting;  // id -> request index
  std::string wire;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    // Ids run on across calls of this client, so an answer left over from an earlier flight cannot
    // match a request of this one.
    const std::uint64_t id = next_id_++;
    waiting.emplace(id, i);
    wire +=
        nlohmann::json{
            {"jsonrpc", "2.0"}, {"id", id}, {"method", requests[i].method}, {"params", requests[i].params}}
            .dump();
    wire += '\n';
  }
  // Covers the write and the wait for the first answer. Only an answer matched to a request renews
  // it below, so notifications do not keep a call alive.
  auto deadline = TlsStream::Clock::now() + stream_.timeout();
  if (!stream_.write_all(wire, deadline)) return call_failed();
  stats_.requests += requests.size();
  stats_.bytes_sent += wire.size();
  ++stats_.round_trips;

  while (!waiting.empty()) {
    auto line = read_line(deadline);
    if (!line) return call_failed();
    // The extra 1 is the newline that read_line strips; the release below must give back the same
    // amount.
    if (auto counted = meter_.count(line->size() + 1); !counted) return counted;
    auto message = parse_server_json(*line);
    const std::size_t line_bytes = line->size();
    // Frees the text once parsed, so that a large answer is not held both as text and as JSON
    // while the sink works.
    line->clear();
    line->shrink_to_fit();
    if (!message.is_object()) return call_failed();
    const auto id_field = message.find("id");
    if (id_field == message.end() || id_field->is_null()) continue;  // a notification
    // Checked before the conversion below, which would throw on a string and silently convert a
    // negative or fractional id.
    if (!id_field->is_number_unsigned()) return call_failed();
    const auto slot = waiting.find(id_field->get<std::uint64_t>());
    if (slot == waiting.end()) return call_failed();  // an id never asked for, or answered twice
    // Copied out first, since erasing the entry invalidates slot.
    const std::size_t index = slot->second;
    waiting.erase(slot);
    // The newline is not counted: with a limit of 4096, a line of 4096 bytes passes and one of
    // 4097 is too long.
    const bool too_long = line_bytes > requests[index].max_answer_bytes;
    if (too_long && !requests[index].optional) return call_failed();
    deadline = TlsStream::Clock::now() + stream_.timeout();
    ElectrumAnswer answer;
    if (too_long) {
      answer.error = "answer longer than " + std::to_string(requests[index].max_answer_bytes) + " bytes";
    } else if (const auto error = message.find("error"); error != message.end() && !error->is_null()) {
      answer.error = std::move(*error);
    } else {
      const auto result = message.find("result");
      // Only a missing result fails the call; a null one is handed on as the answer.
      if (result == message.end()) return call_failed();
      answer.result = std::move(*result);
    }
    message = nullptr;
    // An error from the sink goes back unchanged, not as call_failed, so the caller sees its own
    // reason.
    if (auto taken = sink(first_index + index, std::move(answer)); !taken) return taken;
    meter_.release(line_bytes + 1);  // taken: no longer held
  }
  return {};
}

talvo::Result<std::vector<ElectrumAnswer>> ElectrumClient::call_each(
    const std::vector<ElectrumRequest>& requests) {
  // Sized up front because answers may arrive in any order and each is stored at its request's
  // index.
  std::vector<ElectrumAnswer> answers(requests.size());
  auto done = call_streaming(requests, [&](std::size_t index, ElectrumAnswer answer) {
    answers[index] = std::move(answer);
    return talvo::Result<void>{};
  });
  if (!done) return std::unexpected(done.error());
  return answers;
}

talvo::Result<std::vector<nlohmann::json>> ElectrumClient::call_all(
    const std::vector<ElectrumRequest>& requests) {
  auto answers = call_each(requests);
  if (!answers) return std::unexpected(answers.error());
  std::vector<nlohmann::json> results;
  results.reserve(answers->size());
  // The connection stayed in step (every answer was read); the first error
  // in request order is the one reported.
  for (auto& answer : *answers) {
    if (answer.error) return talvo::fail(talvo::ErrorKind::server, electrum_server_error(*answer.error));
    results.push_back(std::move(answer.result));
  }
  return results;
}

talvo::Result<nlohmann::json> ElectrumClient::call(std::string method, nlohmann::json params) {
  auto results = call_all({ElectrumRequest{std::move(method), std::move(params)}});
  if (!results) return std::unexpected(results.error());
  // front() is there because call_all gives one result per request when it succeeds.
  return std::move(results->front());
}

}  // namespace network
