// Counters a client keeps about its traffic, read by the benchmark and by
// tests that check how many exchanges a scan needed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace network {

struct TransportStats {
  std::size_t requests = 0;     // requests sent, repeats included
  std::size_t round_trips = 0;  // exchanges that had to wait for the one before
  std::uint64_t bytes_sent = 0;
  std::uint64_t bytes_received = 0;
};

}  // namespace network
