// How many bytes of server answers a client holds unread at once in one call
// (one round of requests): an answer counts from its first byte until the
// caller has taken it. Past the budget the call fails: however a server splits
// what it sends, the answers in transit cannot fill the memory. What a scan
// keeps of the answers it took is bounded by the scan's own caps instead, so a
// wallet is never refused for the size of its history. The Electrum and the
// HTTP client both count what they receive here.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>

#include "platform/result.h"

namespace network {

struct ByteBudget {
  std::size_t per_call = std::numeric_limits<std::size_t>::max();
};

class ByteMeter {
 public:
  void set_budget(ByteBudget budget) { budget_ = budget; }
  void start_call() { held_bytes_ = 0; }
  // Adds `bytes` received; fails with a message naming the budget passed.
  talvo::Result<void> count(std::size_t bytes);
  // `bytes` counted before have been taken by the caller.
  void release(std::size_t bytes) { held_bytes_ -= std::min(bytes, held_bytes_); }

 private:
  ByteBudget budget_;
  std::size_t held_bytes_ = 0;  // answer bytes of the current call not taken yet
};

}  // namespace network
