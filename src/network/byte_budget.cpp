// Counting answer bytes against a budget; see byte_budget.h.
#include "network/byte_budget.h"

#include <string>

namespace network {

talvo::Result<void> ByteMeter::count(std::size_t bytes) {
  held_bytes_ += bytes;
  if (held_bytes_ > budget_.per_call)
    return talvo::fail(talvo::ErrorKind::server, "the server's answers to one round of requests passed " +
                                                     std::to_string(budget_.per_call) + " bytes");
  return {};
}

}  // namespace network
