// System roots on Windows: the certificates of the ROOT system store (what
// Windows itself trusts, kept current by Windows Update). OpenSSL's default
// paths are compile-time folders that hold nothing on a Windows machine.
// wincrypt.h comes first: OpenSSL's headers undo its clashing macros.
#include <windows.h>
#include <wincrypt.h>

#include "network/system_roots.h"

#include <openssl/err.h>

namespace network {

std::size_t add_system_roots(X509_STORE* store) {
  HCERTSTORE system = CertOpenSystemStoreW(0, L"ROOT");
  if (system == nullptr) return 0;
  std::size_t added = 0;
  const CERT_CONTEXT* context = nullptr;
  while ((context = CertEnumCertificatesInStore(system, context)) != nullptr) {
    const unsigned char* der = context->pbCertEncoded;
    X509* certificate = d2i_X509(nullptr, &der, static_cast<long>(context->cbCertEncoded));
    if (certificate == nullptr) continue;  // a form OpenSSL cannot read: not usable here
    if (X509_STORE_add_cert(store, certificate) == 1) ++added;
    X509_free(certificate);
  }
  CertCloseStore(system, 0);
  ERR_clear_error();
  return added;
}

}  // namespace network
