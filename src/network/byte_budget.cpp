// Counting answer bytes against a budget; see byte_budget.h.
#include "network/byte_budget.h"

#include <string>

namespace network {

talvo::Result<void> ByteMeter::count(std::size_t bytes) {
  call_bytes_ += bytes;
  total_bytes_ += bytes;
  if (call_bytes_ > budget_.per_call)
    return talvo::fail(talvo::ErrorKind::server, "the server's answers to one round of requests passed " +
                                                     std::to_string(budget_.per_call) + " bytes");
  if (total_bytes_ > budget_.total)
    return talvo::fail(
        talvo::ErrorKind::server,
        "the server's answers passed " + std::to_string(budget_.total) + " bytes for one connection");
  return {};
}

}  // namespace network
