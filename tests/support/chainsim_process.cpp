// Starts chainsim with node, reads its ports line, and speaks to its control
// channel with small libcurl requests.

#include "chainsim_process.h"

#include <curl/curl.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "child_process.h"

namespace talvo::test {
namespace {

// The libcurl write callback. It may run several times for one answer, and the data has no closing
// nul, so it appends by length. Returning any other number than the bytes received would make
// libcurl abort the transfer.
size_t append_to_string(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

int port_of(const nlohmann::json& info, const char* key) {
  // The presence check has to come first, since operator[] on a const json object must not be used
  // with a missing key.
  if (!info.contains(key) || !info[key].is_number_integer()) {
    throw std::runtime_error(std::string("chainsim did not report ") + key + ": " + info.dump());
  }
  return info[key].get<int>();
}

}  // namespace

// The ports are known only once the child has reported them, so construction blocks until its
// first line arrives. If a check below throws, this class's destructor does not run, but child_ is
// already built and is destroyed with the other members, which ends the server.
ChainsimProcess::ChainsimProcess(ChainsimOptions options) {
  child_ = std::make_unique<ChildProcess>(std::vector<std::string>{
      TALVO_NODE, std::string(TALVO_SOURCE_DIR) + "/tests/fixtures/chainsim/server.js", "--network",
      options.network, "--blocks", std::to_string(options.blocks)});
  std::string line = child_->read_line(std::chrono::seconds(60));
  // With exceptions switched off, bad JSON comes back as a discarded value, so the error can quote
  // the line that was read.
  auto info = nlohmann::json::parse(line, nullptr, false);
  if (info.is_discarded() || !info.is_object())
    throw std::runtime_error("chainsim printed no ports line: " + line);
  electrum_port_ = port_of(info, "electrum_port");
  electrum_wrongname_port_ = port_of(info, "electrum_wrongname_port");
  esplora_port_ = port_of(info, "esplora_port");
  esplora_wrongname_port_ = port_of(info, "esplora_wrongname_port");
  electrum_cnonly_port_ = port_of(info, "electrum_cnonly_port");
  esplora_cnonly_port_ = port_of(info, "esplora_cnonly_port");
  control_port_ = port_of(info, "control_port");
  // Unlike the ports, a missing ca_file is no error here and leaves the path empty.
  ca_file_ = info.value("ca_file", "");
}

// Closing chainsim's standard input ends it; the child's destructor waits, then kills.
ChainsimProcess::~ChainsimProcess() = default;

// The TLS endpoints are addressed as localhost and not by number, because that is the name their
// certificates are checked against.
std::string ChainsimProcess::electrum_url() const {
  return "ssl://localhost:" + std::to_string(electrum_port_);
}
std::string ChainsimProcess::electrum_wrongname_url() const {
  return "ssl://localhost:" + std::to_string(electrum_wrongname_port_);
}
std::string ChainsimProcess::esplora_url() const {
  return "https://localhost:" + std::to_string(esplora_port_) + "/api";
}
std::string ChainsimProcess::esplora_wrongname_url() const {
  return "https://localhost:" + std::to_string(esplora_wrongname_port_) + "/api";
}
std::string ChainsimProcess::electrum_cnonly_url() const {
  return "ssl://localhost:" + std::to_string(electrum_cnonly_port_);
}
std::string ChainsimProcess::esplora_cnonly_url() const {
  return "https://localhost:" + std::to_string(esplora_cnonly_port_) + "/api";
}

// A read of chainsim's state is asked again when the connection itself
// failed: under Wine on a loaded machine a fresh loopback connection is now
// and then reset before the request is through, and a read changes nothing.
nlohmann::json ChainsimProcess::get(const std::string& path) const {
  // Three attempts at most, with 100 ms between them; the third failure goes to the caller. Other
  // exceptions, such as a refusal by the server, leave at once.
  for (int attempt = 1;; ++attempt) {
    try {
      return call("GET", path, "");
    } catch (const ControlConnectionFailed&) {
      if (attempt == 3) throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
}

// Sent once only: after a lost connection it is unknown whether the request took effect, and
// repeating it could mine or pay twice.
nlohmann::json ChainsimProcess::post(const std::string& path, const nlohmann::json& body) const {
  return call("POST", path, body.dump());
}

nlohmann::json ChainsimProcess::fund(const std::string& address, std::uint64_t amount, bool confirmed) const {
  return post("/fund", {{"address", address}, {"amount", amount}, {"confirmed", confirmed}});
}

// Makes one request on a fresh handle and sorts the outcome: a failed connection throws
// ControlConnectionFailed, which get() retries, and a timeout, an answer that is no JSON or a
// status other than 200 throws a plain runtime_error.
nlohmann::json ChainsimProcess::call(const std::string& method, const std::string& path,
                                     const std::string& body) const {
  CURL* curl = curl_easy_init();
  if (!curl) throw std::runtime_error("curl_easy_init failed");
  std::string url = "http://127.0.0.1:" + std::to_string(control_port_) + path;
  std::string answer;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // An empty proxy and the "*" exception keep proxy variables in the environment from diverting
  // this loopback request.
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_to_string);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  if (method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl keeps only the pointer, so body must live until the transfer is done. The explicit
    // size below spares it from measuring the text up to a nul.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  CURLcode result = curl_easy_perform(curl);
  long status = 0;
  // The status has to be read before the handle is cleaned up, and both releases come before the
  // first throw below, so errors do not leak them.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (result != CURLE_OK) {
    const std::string what = "chainsim control " + method + " " + path + ": " + curl_easy_strerror(result);
    if (result == CURLE_COULDNT_CONNECT || result == CURLE_SEND_ERROR || result == CURLE_RECV_ERROR ||
        result == CURLE_GOT_NOTHING)
      throw ControlConnectionFailed(what);
    throw std::runtime_error(what);
  }
  // Parsed before the status is looked at, because a refusal carries its reason in the "error"
  // field of the JSON body; without that field the whole answer is quoted.
  auto json = nlohmann::json::parse(answer, nullptr, false);
  if (json.is_discarded())
    throw std::runtime_error("chainsim control " + path + " answered no JSON: " + answer);
  if (status != 200) {
    throw std::runtime_error("chainsim control " + method + " " + path + " (" + std::to_string(status) +
                             "): " + json.value("error", answer));
  }
  return json;
}

}  // namespace talvo::test
