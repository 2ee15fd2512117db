// The TLS stream's waits: a read that times out never reports it before the
// deadline it was given, so the attempt around it can tell its own time-out
// (a deadline between two whole milliseconds is the case that shows it).
#include <gtest/gtest.h>

#include <array>
#include <chrono>

#include "backend_test_support.h"
#include "network/endpoint.h"
#include "network/tls_stream.h"

namespace network::testing {
namespace {

using TlsStreamWait = ChainsimTest;
using Clock = TlsStream::Clock;
using std::chrono::microseconds;

TEST_F(TlsStreamWait, AReadFromASilentServerEndsNoEarlierThanItsDeadline) {
  const auto address = parse_electrum_endpoint(sim().electrum_url());
  ASSERT_TRUE(address) << address.error().message;
  ClientSettings settings;
  settings.ca_file = sim().ca_file();
  auto stream = TlsStream::connect(address->host, address->port, settings);
  ASSERT_TRUE(stream) << stream.error().message;
  // An Electrum server says nothing until it is asked.
  for (const microseconds wait : {microseconds(300), microseconds(1'500), microseconds(2'700),
                                  microseconds(10'500), microseconds(40'900)}) {
    std::array<char, 64> buffer{};
    const auto deadline = Clock::now() + wait;
    const auto read = stream->read_some(buffer, deadline);
    const auto ended = Clock::now();
    EXPECT_FALSE(read) << wait.count() << " µs: the server sent something";
    EXPECT_GE(ended, deadline) << wait.count() << " µs: ended "
                               << std::chrono::duration_cast<microseconds>(deadline - ended).count()
                               << " µs early";
  }
}

}  // namespace
}  // namespace network::testing
