// The certificate authorities the operating system trusts, put into the
// OpenSSL store every connection checks servers against.
#pragma once

#include <openssl/x509.h>

#include <cstddef>

namespace network {

// Adds the system's roots to `store`: on Windows the ROOT certificate store,
// elsewhere the bundle and folder libcurl would use (SSL_CERT_FILE and
// SSL_CERT_DIR, else OpenSSL's built-in paths). Returns how many were read
// from a Windows store (0 elsewhere, where OpenSSL may load them lazily).
std::size_t add_system_roots(X509_STORE* store);

}  // namespace network
