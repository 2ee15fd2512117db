// Resident memory of this process as Linux reports it, for the sync benches.
#pragma once

#include <fstream>
#include <string>

namespace bench {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when absent.
inline long status_kib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// Sets the peak (VmHWM) back to the current resident size.
inline void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace bench
