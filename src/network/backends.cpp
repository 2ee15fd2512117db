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
// client made of the cut-off read.
talvo::Error timed(talvo::Error error, std::chrono::steady_clock::time_point started,
                   const AttemptOptions& options) {
  if (std::chrono::steady_clock::now() - started >= options.attempt_limit)
    error = fail_deadline_passed().error();
  return error;
}

// Applying a server's update is part of the attempt: the cancel flag and the
// attempt's time limit stop it too.
talvo::Result<wallet::SyncSummary> apply_and_summarize(chain::Wallet& wallet,
                                                       const chain::Update& update,
                                                       wallet::BackendKind kind,
                                                       const std::string& endpoint,
                                                       const wallet::FeeEstimates& fee_estimates,
                                                       std::chrono::steady_clock::time_point started,
                                                       const AttemptOptions& options) {
  const chain::StopCheck stop = [&]() -> talvo::Result<void> {
    if (is_cancelled(options.cancel)) return fail_cancelled();
    if (std::chrono::steady_clock::now() - started >= options.attempt_limit)
      return fail_deadline_passed();
    return {};
  };
  if (auto applied = wallet.apply_update(update, stop); !applied) return std::unexpected(applied.error());
  wallet::SyncSummary summary = wallet::summarize_wallet(wallet, kind, endpoint);
  summary.fee_estimates = fee_estimates;
  return summary;
}

// An accepting server answers with the transaction's id; any other answer
// means it took something else for this transaction.
talvo::Result<void> check_broadcast_answer(const bitcoin::Transaction& tx, const nlohmann::json& answer) {
  const bitcoin::Hash256 txid = bitcoin::compute_txid(tx);
  if (answer.is_string() && bitcoin::txid_from_hex(answer.get<std::string>()) == txid) return {};
  return talvo::fail("server answered the broadcast with " +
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
  if (auto checked = check_esplora_endpoint(endpoint); !checked)
    return std::unexpected(checked.error());
  return HttpClient::create(endpoint, client_settings(socks_address, options),
                            HttpRetryPolicy{ESPLORA_MAX_RETRIES},
                            options.sequential ? 1 : ESPLORA_PARALLEL_REQUESTS);
}

}  // namespace

ClientSettings client_settings(const std::optional<std::string>& socks_address,
                               const AttemptOptions& options) {
  return ClientSettings{socks_address, options.timeout, options.ca_file,
                        std::chrono::steady_clock::now() + options.attempt_limit, options.cancel};
}

talvo::Result<wallet::SyncSummary> electrum_attempt(chain::Wallet& wallet,
                                                    const std::string& endpoint,
                                                    const std::optional<std::string>& socks_address,
                                                    const AttemptOptions& options) {
  const auto started = std::chrono::steady_clock::now();
  auto client = connect_electrum(endpoint, socks_address, options);
  if (!client) return std::unexpected(timed(client.error(), started, options));
  wallet::FeeEstimates estimates;
  auto update = electrum_full_scan(*client, wallet.full_scan_request(), options.scan, &estimates);
  report(options, client->stats());
  if (!update) return std::unexpected(timed(update.error(), started, options));
  return apply_and_summarize(wallet, *update, wallet::BackendKind::Electrum, endpoint, estimates,
                             started, options);
}

talvo::Result<wallet::SyncSummary> esplora_attempt(chain::Wallet& wallet,
                                                   const std::string& endpoint,
                                                   const std::optional<std::string>& socks_address,
                                                   const AttemptOptions& options) {
  const auto started = std::chrono::steady_clock::now();
  auto client = esplora_client(endpoint, socks_address, options);
  if (!client) return std::unexpected(timed(client.error(), started, options));
  wallet::FeeEstimates estimates;
  auto update = esplora_full_scan(*client, wallet.full_scan_request(), options.scan, &estimates);
  report(options, client->stats());
  if (!update) return std::unexpected(timed(update.error(), started, options));
  return apply_and_summarize(wallet, *update, wallet::BackendKind::Esplora, endpoint, estimates,
                             started, options);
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
  auto answer = client->send({HttpRequest::Method::Post, "/tx",
                              bitcoin::to_hex(bitcoin::serialize_transaction(tx))});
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
