// Connect-only TLS stream; see tls_stream.h.
#include "network/tls_stream.h"

#include <cstdint>

#include <algorithm>
#include <chrono>

#include "platform/tcp.h"

namespace network {

talvo::Result<TlsStream> TlsStream::connect(const std::string& host, std::uint16_t port,
                                            ClientSettings settings) {
  auto transport = Transport::create(std::move(settings));
  if (!transport) return std::unexpected(transport.error());
  TlsStream stream;
  stream.transport_ = std::make_shared<const Transport>(std::move(*transport));
  stream.timeout_ = stream.transport_->settings().timeout;
  stream.error_ = std::make_unique<char[]>(CURL_ERROR_SIZE);
  auto easy =
      stream.transport_->new_handle("https://" + host + ":" + std::to_string(port), stream.error_.get());
  if (!easy) return std::unexpected(easy.error());
  stream.easy_ = std::move(*easy);
  CURL* h = stream.easy_.get();
  curl_easy_setopt(h, CURLOPT_CONNECT_ONLY, 1L);
  // Not HTTP: offer no application protocol in the handshake.
  curl_easy_setopt(h, CURLOPT_SSL_ENABLE_ALPN, 0L);
  const CURLcode code = curl_easy_perform(h);
  if (code != CURLE_OK)
    return std::unexpected(curl_failure(code, stream.error_.get(), stream.transport_->settings().cancel));
  return stream;
}

talvo::Result<void> TlsStream::before(Clock::time_point& deadline) const {
  if (is_cancelled(transport_->settings().cancel)) return fail_cancelled();
  const auto& attempt_deadline = transport_->settings().deadline;
  if (!attempt_deadline) return {};
  if (Clock::now() >= *attempt_deadline) return fail_deadline_passed();
  deadline = std::min(deadline, *attempt_deadline);
  return {};
}

talvo::Result<void> TlsStream::wait_for(bool readable, Clock::time_point deadline) {
  curl_socket_t socket = CURL_SOCKET_BAD;
  if (curl_easy_getinfo(easy_.get(), CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD)
    return talvo::fail(talvo::ErrorKind::io, "connection closed");
  const CancelFlag& cancel = transport_->settings().cancel;
  for (;;) {
    if (is_cancelled(cancel)) return fail_cancelled();
    // Rounded up: a wait that ends early would report a time-out before the
    // deadline, which the attempt would not recognise as its own.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return talvo::fail(talvo::ErrorKind::timeout, "timed out");
    if (cancel) left = std::min<long long>(left, CANCEL_CHECK_INTERVAL.count());
    auto ready =
        platform::wait_socket(static_cast<std::intptr_t>(socket), readable, std::chrono::milliseconds(left));
    if (!ready) return talvo::fail(talvo::ErrorKind::io, "connection wait failed: " + ready.error().message);
    if (*ready) return {};
  }
}

talvo::Result<void> TlsStream::write_all(std::string_view data, Clock::time_point deadline) {
  if (auto in_time = before(deadline); !in_time) return in_time;
  while (!data.empty()) {
    std::size_t sent = 0;
    const CURLcode code = curl_easy_send(easy_.get(), data.data(), data.size(), &sent);
    if (code == CURLE_AGAIN) {
      if (auto waited = wait_for(false, deadline); !waited) return waited;
      continue;
    }
    if (code != CURLE_OK) return std::unexpected(curl_failure(code, nullptr, transport_->settings().cancel));
    data.remove_prefix(sent);
  }
  return {};
}

talvo::Result<std::size_t> TlsStream::read_some(std::span<char> buffer, Clock::time_point deadline) {
  // Checked on every read, so a server streaming without pause is stopped too.
  if (auto in_time = before(deadline); !in_time) return std::unexpected(in_time.error());
  for (;;) {
    // TLS may hold decrypted bytes the socket no longer shows, so ask curl
    // first and wait on the socket only when it has nothing.
    std::size_t received = 0;
    const CURLcode code = curl_easy_recv(easy_.get(), buffer.data(), buffer.size(), &received);
    if (code == CURLE_OK) return received;
    if (code != CURLE_AGAIN)
      return std::unexpected(curl_failure(code, nullptr, transport_->settings().cancel));
    if (auto waited = wait_for(true, deadline); !waited) return std::unexpected(waited.error());
  }
}

}  // namespace network
