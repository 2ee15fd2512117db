// Attempts and broadcasts of both backend kinds; see backends.h.
#include "network/backends.h"

#include <chrono>

#include "network/electrum_client.h"
#include "network/electrum_scan.h"
#include "network/endpoint.h"
#include "network/esplora_scan.h"
#include "network/http_client.h"

namespace network {
namespace {

void report(const AttemptOptions& options, const TransportStats& stats) {
  if (options.stats) *options.stats = stats;
}

// A failure once the attempt's time is up is reported as that, whatever the
// client made of the cut-off read; what the client made of it stays the cause.
talvo::Error timed(talvo::Error error, std::chrono::steady_clock::time_point started,
                   const AttemptOptions& options) {
  if (std::chrono::steady_clock::now() - started < options.attempt_limit) return error;
  talvo::Error deadline = fail_deadline_passed().error();
  if (error.message != deadline.message) deadline.cause = std::move(error.message);
  return deadline;
}

// The answer keeps the attempt's limits for the wallet's apply.
BackendAnswer answer_of(BackendKind kind, const std::string& endpoint, chain::Update update,
                        const FeeEstimates& fee_estimates, std::chrono::steady_clock::time_point started,
                        const AttemptOptions& options) {
  const chain::StopCheck stop = [cancel = options.cancel,
                                 deadline = started + options.attempt_limit]() -> talvo::Result<void> {
    if (is_cancelled(cancel)) return fail_cancelled();
    if (std::chrono::steady_clock::now() >= deadline) return fail_deadline_passed();
    return {};
  };
  return {kind, endpoint, std::move(update), fee_estimates, stop};
}

// An accepting server answers with the transaction's id. Any other answer
// to a request it did not refuse leaves open whether it sent the
// transaction on: the failure says so by its kind.
talvo::Result<void> check_broadcast_answer(const bitcoin::Transaction& tx, const nlohmann::json& answer) {
  const bitcoin::Hash256 txid = bitcoin::compute_txid(tx);
  if (answer.is_string() && bitcoin::txid_from_hex(answer.get<std::string>()) == txid) return {};
  return talvo::fail(talvo::ErrorKind::unknown_outcome,
                     "server answered the broadcast with " +
                         answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                         " instead of the transaction id " + bitcoin::txid_to_hex(txid));
}

talvo::Result<ElectrumClient> connect_electrum(const std::string& endpoint,
                                               const std::optional<std::string>& socks_address,
                                               const AttemptOptions& options) {
  auto address = parse_electrum_endpoint(endpoint);
  if (!address) return std::unexpected(address.error());
  auto client = ElectrumClient::connect(*address, client_settings(socks_address, options));
  if (client && options.sequential) client->set_max_in_flight(1);
  return client;
}

talvo::Result<HttpClient> esplora_client(const std::string& endpoint,
                                         const std::optional<std::string>& socks_address,
                                         const AttemptOptions& options) {
  if (auto checked = check_esplora_endpoint(endpoint); !checked) return std::unexpected(checked.error());
  return HttpClient::create(endpoint, client_settings(socks_address, options),
                            HttpRetryPolicy{ESPLORA_MAX_RETRIES},
                            options.sequential ? 1 : ESPLORA_PARALLEL_REQUESTS);
}

}  // namespace

ClientSettings client_settings(const std::optional<std::string>& socks_address,
                               const AttemptOptions& options) {
  return ClientSettings{socks_address,   options.timeout,
                        options.ca_file, std::chrono::steady_clock::now() + options.attempt_limit,
                        options.cancel,  options.trust_store};
}

talvo::Result<BackendAnswer> electrum_attempt(const chain::FullScanRequest& request,
                                              const std::string& endpoint,
                                              const std::optional<std::string>& socks_address,
                                              const AttemptOptions& options) {
  const auto started = std::chrono::steady_clock::now();
  auto client = connect_electrum(endpoint, socks_address, options);
  if (!client) return std::unexpected(timed(client.error(), started, options));
  FeeEstimates estimates;
  auto update = electrum_full_scan(*client, request, options.scan, &estimates);
  report(options, client->stats());
  if (!update) return std::unexpected(timed(update.error(), started, options));
  return answer_of(BackendKind::Electrum, endpoint, std::move(*update), estimates, started, options);
}

talvo::Result<BackendAnswer> esplora_attempt(const chain::FullScanRequest& request,
                                             const std::string& endpoint,
                                             const std::optional<std::string>& socks_address,
                                             const AttemptOptions& options) {
  const auto started = std::chrono::steady_clock::now();
  auto client = esplora_client(endpoint, socks_address, options);
  if (!client) return std::unexpected(timed(client.error(), started, options));
  FeeEstimates estimates;
  auto update = esplora_full_scan(*client, request, options.scan, &estimates);
  report(options, client->stats());
  if (!update) return std::unexpected(timed(update.error(), started, options));
  return answer_of(BackendKind::Esplora, endpoint, std::move(*update), estimates, started, options);
}

talvo::Result<void> electrum_broadcast(const bitcoin::Transaction& tx, const std::string& endpoint,
                                       const std::optional<std::string>& socks_address,
                                       const AttemptOptions& options) {
  auto client = connect_electrum(endpoint, socks_address, options);
  if (!client) return std::unexpected(client.error());
  // The version handshake must be the first message of a connection, but the
  // payment is judged by the broadcast's own answer alone: a server that
  // refuses the handshake and still accepts the transaction has sent it on.
  auto answers = client->call_each(
      {{"server.version", {ELECTRUM_CLIENT_NAME, ELECTRUM_PROTOCOL_VERSION}},
       {"blockchain.transaction.broadcast", {bitcoin::to_hex(bitcoin::serialize_transaction(tx))}}});
  report(options, client->stats());
  if (!answers) return std::unexpected(answers.error());
  const ElectrumAnswer& sent = (*answers)[1];
  if (sent.error) return talvo::fail(talvo::ErrorKind::server, electrum_server_error(*sent.error));
  return check_broadcast_answer(tx, sent.result);
}

talvo::Result<void> esplora_broadcast(const bitcoin::Transaction& tx, const std::string& endpoint,
                                      const std::optional<std::string>& socks_address,
                                      const AttemptOptions& options) {
  auto client = esplora_client(endpoint, socks_address, options);
  if (!client) return std::unexpected(client.error());
  auto answer =
      client->send({HttpRequest::Method::Post, "/tx", bitcoin::to_hex(bitcoin::serialize_transaction(tx))});
  report(options, client->stats());
  if (!answer) return std::unexpected(answer.error());
  auto ok = require_success(std::move(*answer));
  if (!ok) return std::unexpected(ok.error());
  // The answer is the id as plain text; a line end after it is no fault.
  std::string_view id = ok->body;
  while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.remove_suffix(1);
  return check_broadcast_answer(tx, nlohmann::json(std::string(id)));
}

}  // namespace network
