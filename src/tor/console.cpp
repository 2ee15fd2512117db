// Writes diagnostic lines to standard output, flushed at once so that they
// interleave sensibly with the output of the Tor process sharing the stream.
#include "tor/console.h"

#include <cstdio>

namespace tor {

void print_line(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace tor
