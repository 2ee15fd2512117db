// An Esplora server's side of a whole full scan: the input holds one answer
// per line, "<3-digit status><body>", taken in the order the scan sends its
// requests. As with HttpClient, the scan fails at its first answer outside
// 200-299 (require_success's text), or when the answers run out. The scan's
// checks of every answer and the wallet's acceptance of the update run as in
// the wallet; only HTTP is replaced (the scan's answer function). With
// TALVO_FUZZ_TRACE set, the request paths go to standard error.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "fuzz_check.h"
#include "network/esplora_scan.h"
#include "scan_wallet.h"

namespace {

class RecordedServer {
 public:
  explicit RecordedServer(std::string_view answers) : rest_(answers) {}

  talvo::Result<network::HttpResponse> answer(const network::HttpRequest& request) {
    static const bool trace = std::getenv("TALVO_FUZZ_TRACE") != nullptr;
    if (trace) std::fprintf(stderr, "GET %s\n", request.path.c_str());
    auto response = next();
    if (!response) return talvo::fail("Connection closed");
    return network::require_success(std::move(*response));
  }

 private:
  std::optional<network::HttpResponse> next() {
    if (rest_.empty()) return std::nullopt;
    const std::size_t end = std::min(rest_.find('\n'), rest_.size());
    std::string_view line = rest_.substr(0, end);
    rest_.remove_prefix(std::min(end + 1, rest_.size()));
    network::HttpResponse response;
    for (int digit = 0; digit < 3 && !line.empty() && line.front() >= '0' && line.front() <= '9'; ++digit) {
      response.status = response.status * 10 + (line.front() - '0');
      line.remove_prefix(1);
    }
    response.body.assign(line);
    return response;
  }

  std::string_view rest_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RecordedServer server(fuzz::as_text(data, size));
  const network::EsploraAnswer answer = [&server](const network::HttpRequest& request) {
    return server.answer(request);
  };
  chain::Wallet wallet = fuzz::scan_wallet();
  const auto options = fuzz::scan_options();
  const auto update = network::esplora_full_scan(answer, wallet.full_scan_request(), options);
  if (!update) FUZZ_CHECK(!update.error().message.empty());
  fuzz::apply_and_read(wallet, update);
  return 0;
}
