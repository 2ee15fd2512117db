// The one place where libcurl handles get their security settings: TLS with
// peer and host-name checks, the SOCKS5 proxy of the Tor route (and no proxy
// taken from the environment on any route), time limits, and the optional
// extra CA. The HTTP client and the TLS stream both start from here.
#pragma once

#include <curl/curl.h>
#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "network/client_settings.h"
#include "platform/result.h"

namespace network {

struct EasyHandleDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyHandleDeleter>;

struct X509Deleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;  // used while reading CA files

// Upper bounds on what a server may make us hold in memory.
inline constexpr std::size_t MAX_HTTP_BODY_BYTES = 4 * 1024 * 1024;
inline constexpr std::size_t MAX_ELECTRUM_LINE_BYTES = 1024 * 1024;

// The system's trusted roots plus the certificates of `ca_file`: reading them
// is a large part of a connection's work, so a sync does it once.
talvo::Result<TrustStore> build_trust_store(const std::optional<std::string>& ca_file);

// What a client needs at every handle: the settings plus the trusted roots
// already read, so a scan of many requests reads the CA files only once.
class Transport {
 public:
  static talvo::Result<Transport> create(ClientSettings settings);

  const ClientSettings& settings() const { return settings_; }

  // A fresh easy handle for `url` with TLS, proxy and time limits applied.
  // `error_buffer` (CURL_ERROR_SIZE bytes) receives curl's detailed message.
  talvo::Result<EasyHandle> new_handle(const std::string& url, char* error_buffer) const;

 private:
  ClientSettings settings_;
  std::string proxy_url_;  // "socks5h://" + address, empty on the direct route
  // The system's roots plus the extra CA, read once; shared by copies, and
  // kept alive by whoever holds a handle made from this Transport.
  std::shared_ptr<X509_STORE> trust_store_;
};

// curl's text for a failed transfer: the detailed buffer when filled, else the
// generic text of the code.
std::string curl_error_text(CURLcode code, const char* error_buffer);

// The failure of a transfer curl ended with `code`: its text, and a time-out
// or an abort by the raised cancel flag told apart from other failures.
talvo::Error curl_failure(CURLcode code, const char* error_buffer, const CancelFlag& cancel);

}  // namespace network
