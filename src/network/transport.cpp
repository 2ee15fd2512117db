// Security settings shared by every backend connection; see transport.h.
#include "network/transport.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <fstream>
#include <iterator>
#include <mutex>

namespace network {
namespace {

// Certificate bundles are a few hundred KiB; anything far larger is not one.
constexpr std::size_t MAX_CA_FILE_BYTES = 8 * 1024 * 1024;

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

talvo::Result<std::string> read_pem_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return talvo::fail("cannot read CA file " + path);
  std::string text;
  char chunk[4096];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (text.size() > MAX_CA_FILE_BYTES) return talvo::fail("CA file too large: " + path);
  }
  if (text.find("-----BEGIN CERTIFICATE-----") == std::string::npos)
    return talvo::fail("CA file holds no PEM certificate: " + path);
  return text;
}

// Called by curl for each new TLS context: adds the extra authorities to the
// store curl has already filled with the system's roots.
CURLcode add_extra_authorities(CURL*, void* ssl_ctx, void* user) {
  auto* authorities = static_cast<const std::vector<X509Ptr>*>(user);
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
  for (const auto& certificate : *authorities) {
    // A certificate already in the store (a reused store) is not an error.
    if (X509_STORE_add_cert(store, certificate.get()) != 1) ERR_clear_error();
  }
  return CURLE_OK;
}

talvo::Result<std::vector<X509Ptr>> parse_authorities(const std::string& pem,
                                                      const std::string& path) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  std::vector<X509Ptr> authorities;
  while (X509* certificate = bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr)
    authorities.emplace_back(certificate);
  ERR_clear_error();
  if (authorities.empty()) return talvo::fail("CA file holds no readable certificate: " + path);
  return authorities;
}

}  // namespace

talvo::Result<Transport> Transport::create(ClientSettings settings) {
  init_curl_once();
  Transport transport;
  if (settings.proxy) {
    if (settings.proxy->empty()) return talvo::fail("SOCKS proxy address is empty");
    transport.proxy_url_ = "socks5h://" + *settings.proxy;
  }
  if (settings.ca_file) {
    // CURLOPT_CAINFO would replace the system's roots; instead the extra
    // authorities are added to the store curl builds from them.
    auto pem = read_pem_file(*settings.ca_file);
    if (!pem) return std::unexpected(pem.error());
    auto authorities = parse_authorities(*pem, *settings.ca_file);
    if (!authorities) return std::unexpected(authorities.error());
    transport.extra_authorities_ =
        std::make_shared<const std::vector<X509Ptr>>(std::move(*authorities));
  }
  transport.settings_ = std::move(settings);
  return transport;
}

talvo::Result<EasyHandle> Transport::new_handle(const std::string& url, char* error_buffer) const {
  EasyHandle handle(curl_easy_init());
  if (!handle) return talvo::fail("cannot create a network handle");
  CURL* h = handle.get();
  const long timeout_ms = static_cast<long>(settings_.timeout.count());
  error_buffer[0] = '\0';
  bool ok = curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_URL, url.c_str()) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeout_ms) == CURLE_OK &&
            // An empty proxy also keeps curl from taking one from the
            // environment; an empty no-proxy list keeps NO_PROXY from
            // exempting any host from the Tor route's proxy.
            curl_easy_setopt(h, CURLOPT_PROXY, proxy_url_.c_str()) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_NOPROXY, "") == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_PROXYUSERPWD, nullptr) == CURLE_OK;
  if (ok && extra_authorities_) {
    // The handle keeps a pointer: the caller keeps this Transport (or a copy,
    // which shares the list) alive as long as the handle.
    ok = curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, add_extra_authorities) == CURLE_OK &&
         curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA,
                          const_cast<std::vector<X509Ptr>*>(extra_authorities_.get())) == CURLE_OK;
  }
  if (!ok) return talvo::fail("cannot configure a network handle");
  return handle;
}

std::string curl_error_text(CURLcode code, const char* error_buffer) {
  if (error_buffer != nullptr && error_buffer[0] != '\0') return error_buffer;
  return curl_easy_strerror(code);
}

}  // namespace network
