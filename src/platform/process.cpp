// The parts of child-process handling that read the same on every system.
#include "platform/process.h"

namespace platform {

std::string exit_status_text(const ExitStatus& status) {
  if (status.kind == ExitStatus::Kind::Signaled) {
    return "signal: " + std::to_string(status.code);
  }
  if (status.code & 0x80000000u) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::uint32_t value = status.code; value != 0; value >>= 4) {
      hex.insert(hex.begin(), digits[value & 0xF]);
    }
    return "exit code: 0x" + hex;
  }
  return "exit code: " + std::to_string(status.code);
}

}  // namespace platform
