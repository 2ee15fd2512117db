// The server side of the Electrum target: network::TlsStream is replaced at
// link time by memory_tls_stream.cpp, whose connections read the bytes given
// here (in chunks of varying size, then end of stream) and accept any write.
// With TALVO_FUZZ_TRACE set, the requests written go to standard error.
#pragma once

#include <cstddef>
#include <string_view>

namespace fuzz {

void serve_from_memory(std::string_view server_bytes);

}  // namespace fuzz
