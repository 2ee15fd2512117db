// An HTTPS client for one API base URL on libcurl's multi interface: up to
// `MAX_IN_FLIGHT` requests at a time, all driven on the calling thread, which
// serves the direct route and the Tor route alike. A GET answered with 429, 500
// or 503 is sent once more after 256 ms; a POST is never repeated. Bodies are
// capped at MAX_HTTP_BODY_BYTES each, and all the bodies of one call and of the
// client's life by its byte budget, counted as they arrive. Connections are
// kept for the client's life. Nothing goes on past the settings' deadline,
// when one is set.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "network/byte_budget.h"
#include "network/transport.h"
#include "network/transport_stats.h"
#include "platform/result.h"

namespace network {

struct HttpRequest {
  enum class Method { Get, Post } method = Method::Get;
  std::string path;  // appended to the base URL
  std::string body;  // POST only, sent as text/plain
  // The largest body accepted (at most MAX_HTTP_BODY_BYTES).
  std::size_t max_body_bytes = MAX_HTTP_BODY_BYTES;
  // A request the caller can do without: its own failure (transport, body
  // too large, a status outside 200–299 after the repeat) is its answer,
  // status 0 for a transport failure, and the call goes on.
  bool optional = false;
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

struct HttpRetryPolicy {
  int max_retries = 1;
  std::chrono::milliseconds pause{256};
};

class HttpClient {
 public:
  static inline constexpr std::size_t MAX_IN_FLIGHT = 5;

  static talvo::Result<HttpClient> create(std::string base_url, ClientSettings settings,
                                          HttpRetryPolicy retry = {},
                                          std::size_t max_in_flight = MAX_IN_FLIGHT);

  // Sends every request, at most max_in_flight at a time, and returns the
  // answers in the order of `requests`. The first failure ends the whole
  // call at once, with no further request started: a transport failure
  // (connection, TLS, proxy, time limit, oversized body, the deadline) with
  // curl's message, a status outside 200–299 (after the one repeat allowed)
  // with require_success's, and bodies passing the byte budget with a message
  // naming it. An optional request's failure does not count, except the
  // call's deadline and the byte budget.
  talvo::Result<std::vector<HttpResponse>> send_all(const std::vector<HttpRequest>& requests);
  // The same, each answer handed to `sink` as soon as it is complete (in the
  // order they finish) and no longer held by the client, so the byte budget
  // bounds the answers in transit only. The sink may add requests at the end
  // of `requests`; they go out as slots free, and the call ends once every
  // request, added ones too, is answered. A failing sink ends the call.
  using ResponseSink = std::function<talvo::Result<void>(std::size_t index, HttpResponse response)>;
  talvo::Result<void> send_each(std::deque<HttpRequest>& requests, const ResponseSink& sink);

  talvo::Result<HttpResponse> send(const HttpRequest& request);

  const TransportStats& stats() const { return stats_; }

  // Bytes of answer bodies held at once in one call (repeats included); none
  // set: no limit but MAX_HTTP_BODY_BYTES per body.
  void set_byte_budget(ByteBudget budget) { meter_.set_budget(budget); }

 private:
  struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
  };

  HttpClient() = default;

  std::string base_url_;
  std::shared_ptr<const Transport> transport_;
  HttpRetryPolicy retry_;
  std::size_t max_in_flight_ = MAX_IN_FLIGHT;
  std::unique_ptr<CURLM, MultiDeleter> multi_;
  ByteMeter meter_;
  TransportStats stats_;
};

// "HTTP status " + status + ": " + body text, for answers outside 200–299.
talvo::Result<HttpResponse> require_success(HttpResponse response);

}  // namespace network
