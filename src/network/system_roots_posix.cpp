// System roots on POSIX systems: the bundle and folder libcurl would trust.
#include "network/system_roots.h"

#include <openssl/err.h>

#include "network/transport.h"

namespace network {

std::size_t add_system_roots(X509_STORE* store) {
  EasyHandle probe(curl_easy_init());
  char* file = nullptr;
  char* folder = nullptr;
  if (probe) {
    curl_easy_getinfo(probe.get(), CURLINFO_CAINFO, &file);
    curl_easy_getinfo(probe.get(), CURLINFO_CAPATH, &folder);
  }
  bool loaded = false;
  if (file != nullptr) loaded = X509_STORE_load_file(store, file) == 1 || loaded;
  if (folder != nullptr) loaded = X509_STORE_load_path(store, folder) == 1 || loaded;
  if (!loaded) X509_STORE_set_default_paths(store);
  ERR_clear_error();
  return 0;
}

}  // namespace network
