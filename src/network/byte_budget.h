// How many bytes of server answers a client takes in one call (one round of
// requests) and over its life (one scan). Past either, the call fails: however
// a server splits what it sends, it cannot fill the memory. The Electrum and
// the HTTP client both count what they receive here.
#pragma once

#include <cstddef>
#include <limits>

#include "platform/result.h"

namespace network {

struct ByteBudget {
  std::size_t per_call = std::numeric_limits<std::size_t>::max();
  std::size_t total = std::numeric_limits<std::size_t>::max();
};

class ByteMeter {
 public:
  void set_budget(ByteBudget budget) { budget_ = budget; }
  void start_call() { call_bytes_ = 0; }
  // Adds `bytes` received; fails with a message naming the budget passed.
  talvo::Result<void> count(std::size_t bytes);

 private:
  ByteBudget budget_;
  std::size_t call_bytes_ = 0;   // answer bytes of the current call
  std::size_t total_bytes_ = 0;  // answer bytes since the client was made
};

}  // namespace network
