// Security settings shared by every backend connection; see transport.h.
#include "network/transport.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <system_error>

#include "network/system_roots.h"
#include "platform/file_io.h"

namespace network {
namespace {

// libcurl asks this during every transfer and connect, at least about once a
// second and far more often while data moves; non-zero aborts the transfer.
int abort_when_cancelled(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

// Certificate bundles are a few hundred KiB; anything far larger is not one.
constexpr std::size_t MAX_CA_FILE_BYTES = 8 * 1024 * 1024;

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

talvo::Result<std::string> read_pem_file(const std::string& path) {
  // The setting is UTF-8 text, and names the file as such on every system.
  const std::filesystem::path file(std::u8string(path.begin(), path.end()));
  auto bytes = platform::read_whole_file(file, MAX_CA_FILE_BYTES);
  if (!bytes) {
    std::error_code size_error;
    const std::uintmax_t size = std::filesystem::file_size(file, size_error);
    if (!size_error && size > MAX_CA_FILE_BYTES) return talvo::fail("CA file too large: " + path);
    return talvo::fail("cannot read CA file " + path);
  }
  std::string text(bytes->begin(), bytes->end());
  if (text.find("-----BEGIN CERTIFICATE-----") == std::string::npos)
    return talvo::fail("CA file holds no PEM certificate: " + path);
  return text;
}

// Whether the certificate names anything in a subjectAltName (a DNS name or
// an IP address).
bool has_subject_alt_name(X509* certificate) {
  auto* names =
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
  bool found = false;
  for (int i = 0; names && i < sk_GENERAL_NAME_num(names); ++i) {
    const int type = sk_GENERAL_NAME_value(names, i)->type;
    found = found || type == GEN_DNS || type == GEN_IPADD;
  }
  GENERAL_NAMES_free(names);
  return found;
}

// The server's own certificate must name it in a subjectAltName. curl falls
// back to the subject's common name when there is none, a form no public
// authority has issued for years; refusing it here leaves curl's host check
// only the subjectAltName to match.
int require_subject_alt_name(int preverified, X509_STORE_CTX* context) {
  if (!preverified || X509_STORE_CTX_get_error_depth(context) != 0) return preverified;
  if (has_subject_alt_name(X509_STORE_CTX_get_current_cert(context))) return 1;
  X509_STORE_CTX_set_error(context, X509_V_ERR_HOSTNAME_MISMATCH);
  return 0;
}

// Called by curl for each new TLS context: puts the transport's trusted
// roots in place of whatever the context holds, and asks for the name check.
CURLcode use_trust_store(CURL*, void* ssl_ctx, void* user) {
  auto* context = static_cast<SSL_CTX*>(ssl_ctx);
  SSL_CTX_set1_cert_store(context, static_cast<X509_STORE*>(user));
  // curl's own mode stays: it reads the verification's result itself.
  SSL_CTX_set_verify(context, SSL_CTX_get_verify_mode(context), require_subject_alt_name);
  return CURLE_OK;
}

talvo::Result<void> add_authorities(X509_STORE* store, const std::string& pem, const std::string& path) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                BIO_free);
  int added = 0;
  while (X509* certificate = bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr) {
    X509Ptr owned(certificate);
    if (X509_STORE_add_cert(store, certificate) == 1) ++added;
  }
  ERR_clear_error();
  if (added == 0) return talvo::fail("CA file holds no readable certificate: " + path);
  return {};
}

// The system's roots, read once, so connections of one client do not each
// parse them again.
std::shared_ptr<X509_STORE> system_trust_store() {
  std::shared_ptr<X509_STORE> store(X509_STORE_new(), X509_STORE_free);
  if (!store) return nullptr;
  add_system_roots(store.get());
  return store;
}

}  // namespace

talvo::Result<TrustStore> build_trust_store(const std::optional<std::string>& ca_file) {
  TrustStore store = system_trust_store();
  if (!store) return talvo::fail("cannot create a certificate store");
  if (ca_file) {
    // Added to the system's roots: CURLOPT_CAINFO would replace them.
    auto pem = read_pem_file(*ca_file);
    if (!pem) return std::unexpected(pem.error());
    if (auto added = add_authorities(store.get(), *pem, *ca_file); !added)
      return std::unexpected(added.error());
  }
  return store;
}

talvo::Result<Transport> Transport::create(ClientSettings settings) {
  init_curl_once();
  Transport transport;
  if (settings.proxy) {
    if (settings.proxy->empty()) return talvo::fail("SOCKS proxy address is empty");
    transport.proxy_url_ = "socks5h://" + *settings.proxy;
  }
  if (settings.trust_store) {
    transport.trust_store_ = settings.trust_store;
  } else {
    auto store = build_trust_store(settings.ca_file);
    if (!store) return std::unexpected(store.error());
    transport.trust_store_ = std::move(*store);
  }
  transport.settings_ = std::move(settings);
  return transport;
}

talvo::Result<EasyHandle> Transport::new_handle(const std::string& url, char* error_buffer) const {
  EasyHandle handle(curl_easy_init());
  if (!handle) return talvo::fail("cannot create a network handle");
  CURL* h = handle.get();
  auto timeout = settings_.timeout;
  if (settings_.deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*settings_.deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return fail_deadline_passed();
    timeout = std::min(timeout, left);
  }
  const long timeout_ms = static_cast<long>(timeout.count());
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
  // Trust exactly the transport's store: curl loads no roots of its own, and
  // a TLS library without this hook fails the setup (closed, not open).
  ok = ok && curl_easy_setopt(h, CURLOPT_CAINFO, nullptr) == CURLE_OK &&
       curl_easy_setopt(h, CURLOPT_CAPATH, nullptr) == CURLE_OK &&
       curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, use_trust_store) == CURLE_OK &&
       curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, trust_store_.get()) == CURLE_OK;
  // The flag lives in the settings, which outlive every handle made here.
  if (ok && settings_.cancel) {
    ok = curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, abort_when_cancelled) == CURLE_OK &&
         curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(settings_.cancel.get())) ==
             CURLE_OK &&
         curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
  }
  if (!ok) return talvo::fail("cannot configure a network handle");
  return handle;
}

std::string curl_error_text(CURLcode code, const char* error_buffer) {
  if (error_buffer != nullptr && error_buffer[0] != '\0') return error_buffer;
  return curl_easy_strerror(code);
}

talvo::Error curl_failure(CURLcode code, const char* error_buffer, const CancelFlag& cancel) {
  if (code == CURLE_ABORTED_BY_CALLBACK && is_cancelled(cancel)) return fail_cancelled().error();
  const auto kind = code == CURLE_OPERATION_TIMEDOUT ? talvo::ErrorKind::timeout : talvo::ErrorKind::io;
  return {curl_error_text(code, error_buffer), kind};
}

}  // namespace network
