// network::TlsStream over memory; see memory_tls_stream.h. This file takes
// the place of src/network/tls_stream.cpp in the Electrum target: it defines
// every member the rest of the program calls, so the linker never pulls the
// real one from the library (a new public member must be added here too).
#include "memory_tls_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "network/tls_stream.h"

namespace fuzz {
namespace {

std::string_view remaining;
std::size_t next_chunk = 1;

}  // namespace

void serve_from_memory(std::string_view server_bytes) {
  remaining = server_bytes;
  // Line boundaries should fall anywhere within and across reads.
  next_chunk = 1 + server_bytes.size() % 97;
}

}  // namespace fuzz

namespace network {

talvo::Result<TlsStream> TlsStream::connect(const std::string&, std::uint16_t, ClientSettings settings) {
  TlsStream stream;
  stream.timeout_ = settings.timeout;
  return stream;
}

talvo::Result<void> TlsStream::wait_for(bool, Clock::time_point) { return {}; }

talvo::Result<void> TlsStream::write_all(std::string_view data, Clock::time_point) {
  static const bool trace = std::getenv("TALVO_FUZZ_TRACE") != nullptr;
  if (trace) std::fwrite(data.data(), 1, data.size(), stderr);
  return {};
}

talvo::Result<std::size_t> TlsStream::read_some(std::span<char> buffer, Clock::time_point) {
  const std::size_t n = std::min({buffer.size(), fuzz::remaining.size(), fuzz::next_chunk});
  std::memcpy(buffer.data(), fuzz::remaining.data(), n);
  fuzz::remaining.remove_prefix(n);
  fuzz::next_chunk = fuzz::next_chunk * 7 % 4093 + 1;
  return n;
}

}  // namespace network
