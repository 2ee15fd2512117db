// Multi-interface HTTPS client; see http_client.h.
#include "network/http_client.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <thread>

namespace network {
namespace {

using Clock = std::chrono::steady_clock;

struct Transfer {
  std::size_t index = 0;
  std::size_t max_body = MAX_HTTP_BODY_BYTES;
  ByteMeter* meter = nullptr;  // the client's, shared by every transfer of the call
  EasyHandle easy;
  std::string body;
  bool oversized = false;
  std::optional<talvo::Error> over_budget;  // the budget's error, once passed
  int retries = 0;
  std::size_t depth = 1;  // how many exchanges in a row led to this one
  Clock::time_point due{};
  char error[CURL_ERROR_SIZE] = {};
};

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (transfer->body.size() + n > transfer->max_body) {
    transfer->oversized = true;
    return 0;  // makes curl end the transfer with a write error
  }
  // Counted before it is kept, so the call ends as soon as the budget is passed.
  if (auto counted = transfer->meter->count(n); !counted) {
    transfer->over_budget = counted.error();
    return 0;
  }
  transfer->body.append(data, n);
  return n;
}

bool retryable_status(long status) { return status == 429 || status == 500 || status == 503; }

}  // namespace

talvo::Result<HttpClient> HttpClient::create(std::string base_url, ClientSettings settings,
                                             HttpRetryPolicy retry, std::size_t max_in_flight) {
  auto transport = Transport::create(std::move(settings));
  if (!transport) return std::unexpected(transport.error());
  HttpClient client;
  client.base_url_ = std::move(base_url);
  client.transport_ = std::make_shared<const Transport>(std::move(*transport));
  client.retry_ = retry;
  client.max_in_flight_ = std::max<std::size_t>(1, max_in_flight);
  client.multi_.reset(curl_multi_init());
  if (!client.multi_) return talvo::fail("cannot create a network handle");
  curl_multi_setopt(client.multi_.get(), CURLMOPT_MAX_HOST_CONNECTIONS,
                    static_cast<long>(client.max_in_flight_));
  curl_multi_setopt(client.multi_.get(), CURLMOPT_MAX_TOTAL_CONNECTIONS,
                    static_cast<long>(client.max_in_flight_));
  return client;
}

talvo::Result<HttpResponse> HttpClient::send(const HttpRequest& request) {
  auto answers = send_all({request});
  if (!answers) return std::unexpected(answers.error());
  return std::move(answers->front());
}

talvo::Result<std::vector<HttpResponse>> HttpClient::send_all(
    const std::vector<HttpRequest>& requests) {
  std::vector<HttpResponse> answers(requests.size());
  std::vector<std::unique_ptr<Transfer>> active;  // started or waiting for a repeat
  std::size_t next = 0;
  std::size_t finished_depth = 0;  // depth of the last exchange that freed a slot
  std::size_t call_depth = 0;
  CURLM* multi = multi_.get();
  meter_.start_call();

  // Removes every transfer from the multi handle before returning, so no easy
  // handle outlives its buffers whatever the way out.
  auto abandon = [&](talvo::Error error) -> talvo::Result<std::vector<HttpResponse>> {
    for (auto& t : active) curl_multi_remove_handle(multi, t->easy.get());
    return std::unexpected(std::move(error));
  };

  auto start = [&](Transfer& t) -> talvo::Result<void> {
    const HttpRequest& request = requests[t.index];
    auto easy = transport_->new_handle(base_url_ + request.path, t.error);
    if (!easy) return std::unexpected(easy.error());
    t.easy = std::move(*easy);
    t.body.clear();
    CURL* h = t.easy.get();
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_PRIVATE, &t);
    if (request.method == HttpRequest::Method::Post) {
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    }
    if (curl_multi_add_handle(multi, h) != CURLM_OK) return talvo::fail("cannot start a request");
    ++stats_.requests;
    call_depth = std::max(call_depth, t.depth);
    return {};
  };

  const auto& deadline = transport_->settings().deadline;
  std::size_t done = 0;
  while (done < requests.size()) {
    if (deadline && Clock::now() >= *deadline) return abandon(fail_deadline_passed().error());
    while (active.size() < max_in_flight_ && next < requests.size()) {
      auto t = std::make_unique<Transfer>();
      t->index = next++;
      t->max_body = std::min(requests[t->index].max_body_bytes, MAX_HTTP_BODY_BYTES);
      t->meter = &meter_;
      t->depth = finished_depth + 1;
      if (auto started = start(*t); !started) return abandon(started.error());
      active.push_back(std::move(t));
    }

    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK)
      return abandon({"network transfer failed", talvo::ErrorKind::io});

    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
      const CURLcode code = message->data.result;
      curl_multi_remove_handle(multi, message->easy_handle);
      curl_off_t down = 0, header = 0, sent = 0;
      curl_easy_getinfo(t->easy.get(), CURLINFO_SIZE_DOWNLOAD_T, &down);
      curl_easy_getinfo(t->easy.get(), CURLINFO_HEADER_SIZE, &header);
      curl_easy_getinfo(t->easy.get(), CURLINFO_REQUEST_SIZE, &sent);
      stats_.bytes_received += static_cast<std::uint64_t>(down + header);
      stats_.bytes_sent += static_cast<std::uint64_t>(sent) + requests[t->index].body.size();
      const bool optional = requests[t->index].optional;
      long status = 0;
      curl_easy_getinfo(t->easy.get(), CURLINFO_RESPONSE_CODE, &status);
      const auto finish = [&](HttpResponse answer) {
        answers[t->index] = std::move(answer);
        finished_depth = t->depth;
        ++done;
        std::erase_if(active, [t](const auto& a) { return a.get() == t; });
      };
      // The budget is the whole call's: not even an optional answer passes it.
      if (t->over_budget) return abandon(*t->over_budget);
      if (optional && (t->oversized || code != CURLE_OK)) {
        finish(HttpResponse{0, {}});
        continue;
      }
      if (t->oversized)
        return abandon({"answer larger than " + std::to_string(t->max_body) + " bytes",
                        talvo::ErrorKind::server});
      if (code != CURLE_OK) return abandon(curl_failure(code, t->error, transport_->settings().cancel));
      const bool is_get = requests[t->index].method == HttpRequest::Method::Get;
      if (is_get && retryable_status(status) && t->retries < retry_.max_retries) {
        // Keeps its slot while it waits, so no more than max_in_flight
        // requests are ever outstanding.
        ++t->retries;
        ++t->depth;
        t->due = Clock::now() + retry_.pause;
        t->easy.reset();
        continue;
      }
      if (optional) {
        finish(HttpResponse{status, std::move(t->body)});
        continue;
      }
      auto answer = require_success(HttpResponse{status, std::move(t->body)});
      if (!answer) return abandon(answer.error());
      finish(std::move(*answer));
    }

    // Repeats whose pause is over go out again.
    auto now = Clock::now();
    std::chrono::milliseconds wait{100};
    for (auto& t : active) {
      if (t->easy) continue;
      if (t->due <= now) {
        if (auto started = start(*t); !started) return abandon(started.error());
      } else {
        wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(t->due - now));
      }
    }
    const bool room_to_start = active.size() < max_in_flight_ && next < requests.size();
    if (room_to_start) continue;
    if (done < requests.size() && running > 0) {
      curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    } else if (done < requests.size() &&
               std::none_of(active.begin(), active.end(), [](auto& t) { return bool(t->easy); })) {
      std::this_thread::sleep_for(wait);
    }
  }
  stats_.round_trips += call_depth;
  return answers;
}

talvo::Result<HttpResponse> require_success(HttpResponse response) {
  if (response.status >= 200 && response.status < 300) return response;
  return talvo::fail(talvo::ErrorKind::server,
                     "HTTP status " + std::to_string(response.status) + ": " + response.body);
}

}  // namespace network
