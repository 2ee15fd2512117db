// The part of child processes that is the same everywhere: lines and the whole
// output from what fill() reads.

#include "child_process.h"

#include <stdexcept>
#include <utility>

namespace talvo::test {

std::string ChildProcess::read_line(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return line;
    }
    if (!fill(deadline)) throw std::runtime_error("the child closed its output before a full line");
  }
}

std::string ChildProcess::read_to_end(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (fill(deadline)) {
  }
  return std::exchange(buffer_, {});
}

}  // namespace talvo::test
