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

// What of the client one send_all call works with.
struct CallContext {
  CURLM* multi;
  const Transport& transport;
  const std::string& base_url;
  HttpRetryPolicy retry;
  std::size_t max_in_flight;
  ByteMeter& meter;
  TransportStats& stats;
};

// One send_all call: its transfers, started or waiting for a repeat, and the
// answers so far. Each turn of the loop fills the free slots, lets curl work,
// takes the finished transfers and restarts the repeats that are due.
class SendAllCall {
 public:
  // Without a sink the answers are kept for run()'s result.
  SendAllCall(CallContext context, const std::deque<HttpRequest>& requests,
              const HttpClient::ResponseSink* sink = nullptr)
      : c_(context), requests_(requests), sink_(sink), answers_(sink ? 0 : requests.size()) {}

  talvo::Result<std::vector<HttpResponse>> run();

 private:
  talvo::Result<void> start(Transfer& t);
  talvo::Result<void> fill_free_slots();
  talvo::Result<void> take_finished();
  talvo::Result<void> take(Transfer& t, CURLcode code);
  bool schedule_repeat(Transfer& t, long status);
  void count_traffic(const Transfer& t);
  talvo::Result<void> finish(const Transfer& t, HttpResponse answer);
  talvo::Result<void> restart_due_repeats(std::chrono::milliseconds& wait);
  void wait_for_progress(int running, std::chrono::milliseconds wait) const;
  talvo::Result<std::vector<HttpResponse>> abandon(talvo::Error error);

  CallContext c_;
  // With a sink, the sink may add requests at the end while the call runs;
  // the deque keeps the ones already started where they are.
  const std::deque<HttpRequest>& requests_;
  const HttpClient::ResponseSink* sink_;
  std::vector<HttpResponse> answers_;
  std::vector<std::unique_ptr<Transfer>> active_;  // started or waiting for a repeat
  std::size_t next_ = 0;
  std::size_t done_ = 0;
  std::size_t finished_depth_ = 0;  // depth of the last exchange that freed a slot
  std::size_t call_depth_ = 0;
};

talvo::Result<std::vector<HttpResponse>> SendAllCall::run() {
  c_.meter.start_call();
  const auto& deadline = c_.transport.settings().deadline;
  while (done_ < requests_.size()) {
    if (deadline && Clock::now() >= *deadline) return abandon(fail_deadline_passed().error());
    if (auto filled = fill_free_slots(); !filled) return abandon(filled.error());
    int running = 0;
    if (curl_multi_perform(c_.multi, &running) != CURLM_OK)
      return abandon({"network transfer failed", talvo::ErrorKind::io});
    if (auto taken = take_finished(); !taken) return abandon(taken.error());
    std::chrono::milliseconds wait{100};
    if (auto restarted = restart_due_repeats(wait); !restarted) return abandon(restarted.error());
    const bool room_to_start = active_.size() < c_.max_in_flight && next_ < requests_.size();
    if (!room_to_start) wait_for_progress(running, wait);
  }
  c_.stats.round_trips += call_depth_;
  return std::move(answers_);
}

talvo::Result<void> SendAllCall::start(Transfer& t) {
  const HttpRequest& request = requests_[t.index];
  auto easy = c_.transport.new_handle(c_.base_url + request.path, t.error);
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
  if (curl_multi_add_handle(c_.multi, h) != CURLM_OK) return talvo::fail("cannot start a request");
  ++c_.stats.requests;
  call_depth_ = std::max(call_depth_, t.depth);
  return {};
}

talvo::Result<void> SendAllCall::fill_free_slots() {
  while (active_.size() < c_.max_in_flight && next_ < requests_.size()) {
    auto t = std::make_unique<Transfer>();
    t->index = next_++;
    t->max_body = std::min(requests_[t->index].max_body_bytes, MAX_HTTP_BODY_BYTES);
    t->meter = &c_.meter;
    t->depth = finished_depth_ + 1;
    if (auto started = start(*t); !started) return started;
    active_.push_back(std::move(t));
  }
  return {};
}

talvo::Result<void> SendAllCall::take_finished() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(c_.multi, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
    if (auto taken = take(*t, message->data.result); !taken) return taken;
  }
  return {};
}

// A finished transfer becomes its answer, a repeat or the call's failure.
talvo::Result<void> SendAllCall::take(Transfer& t, CURLcode code) {
  curl_multi_remove_handle(c_.multi, t.easy.get());
  count_traffic(t);
  const HttpRequest& request = requests_[t.index];
  long status = 0;
  curl_easy_getinfo(t.easy.get(), CURLINFO_RESPONSE_CODE, &status);
  // The budget is the whole call's: not even an optional answer passes it.
  if (t.over_budget) return std::unexpected(*t.over_budget);
  if (request.optional && (t.oversized || code != CURLE_OK)) return finish(t, HttpResponse{0, {}});
  if (t.oversized)
    return talvo::fail(talvo::ErrorKind::server,
                       "answer larger than " + std::to_string(t.max_body) + " bytes");
  if (code != CURLE_OK) return std::unexpected(curl_failure(code, t.error, c_.transport.settings().cancel));
  if (schedule_repeat(t, status)) return {};
  if (request.optional) return finish(t, HttpResponse{status, std::move(t.body)});
  auto answer = require_success(HttpResponse{status, std::move(t.body)});
  if (!answer) return std::unexpected(answer.error());
  return finish(t, std::move(*answer));
}

// A GET the server was too busy for goes out once more after a pause. It
// keeps its slot while it waits, so no more than max_in_flight requests are
// ever outstanding.
bool SendAllCall::schedule_repeat(Transfer& t, long status) {
  const bool is_get = requests_[t.index].method == HttpRequest::Method::Get;
  if (!is_get || !retryable_status(status) || t.retries >= c_.retry.max_retries) return false;
  ++t.retries;
  ++t.depth;
  c_.meter.release(t.body.size());  // the busy answer is dropped
  t.body.clear();
  t.due = Clock::now() + c_.retry.pause;
  t.easy.reset();
  return true;
}

void SendAllCall::count_traffic(const Transfer& t) {
  curl_off_t down = 0, header = 0, sent = 0;
  curl_easy_getinfo(t.easy.get(), CURLINFO_SIZE_DOWNLOAD_T, &down);
  curl_easy_getinfo(t.easy.get(), CURLINFO_HEADER_SIZE, &header);
  curl_easy_getinfo(t.easy.get(), CURLINFO_REQUEST_SIZE, &sent);
  c_.stats.bytes_received += static_cast<std::uint64_t>(down + header);
  c_.stats.bytes_sent += static_cast<std::uint64_t>(sent) + requests_[t.index].body.size();
}

// Frees the transfer's slot and hands the answer on; `t` is gone afterwards.
talvo::Result<void> SendAllCall::finish(const Transfer& t, HttpResponse answer) {
  const std::size_t index = t.index;
  finished_depth_ = t.depth;
  ++done_;
  std::erase_if(active_, [&t](const auto& a) { return a.get() == &t; });
  if (!sink_) {
    answers_[index] = std::move(answer);
    return {};
  }
  const std::size_t bytes = answer.body.size();
  auto taken = (*sink_)(index, std::move(answer));
  c_.meter.release(bytes);
  return taken;
}

// Repeats whose pause is over go out again; `wait` shrinks to the nearest
// pause still running.
talvo::Result<void> SendAllCall::restart_due_repeats(std::chrono::milliseconds& wait) {
  const auto now = Clock::now();
  for (auto& t : active_) {
    if (t->easy) continue;
    if (t->due <= now) {
      if (auto started = start(*t); !started) return started;
    } else {
      wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(t->due - now));
    }
  }
  return {};
}

void SendAllCall::wait_for_progress(int running, std::chrono::milliseconds wait) const {
  if (done_ == requests_.size()) return;
  if (running > 0) {
    curl_multi_poll(c_.multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
  } else if (std::none_of(active_.begin(), active_.end(), [](auto& t) { return bool(t->easy); })) {
    std::this_thread::sleep_for(wait);
  }
}

// Removes every transfer from the multi handle before the call returns, so
// no easy handle outlives its buffers whatever the way out.
talvo::Result<std::vector<HttpResponse>> SendAllCall::abandon(talvo::Error error) {
  for (auto& t : active_) curl_multi_remove_handle(c_.multi, t->easy.get());
  return std::unexpected(std::move(error));
}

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

talvo::Result<std::vector<HttpResponse>> HttpClient::send_all(const std::vector<HttpRequest>& requests) {
  const CallContext context{multi_.get(), *transport_, base_url_, retry_, max_in_flight_, meter_, stats_};
  const std::deque<HttpRequest> queue(requests.begin(), requests.end());
  return SendAllCall(context, queue).run();
}

talvo::Result<void> HttpClient::send_each(std::deque<HttpRequest>& requests, const ResponseSink& sink) {
  const CallContext context{multi_.get(), *transport_, base_url_, retry_, max_in_flight_, meter_, stats_};
  auto done = SendAllCall(context, requests, &sink).run();
  if (!done) return std::unexpected(done.error());
  return {};
}

talvo::Result<HttpResponse> require_success(HttpResponse response) {
  if (response.status >= 200 && response.status < 300) return response;
  return talvo::fail(talvo::ErrorKind::server,
                     "HTTP status " + std::to_string(response.status) + ": " + response.body);
}

}  // namespace network
