// The record of a working copy kept in its ready marker: the SHA-256 of every
// file copied, so that a copy changed after it was made is noticed before Tor
// is run from it. The marker reads
//   TALVO TOR8 runtime
//   <64 hex digits> <file path below the copy, '/'-separated, UTF-8>
//   ...
// one line per file, sorted by path.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace tor {

// File path below the copy (as written in the marker) to its digest in hex.
using RuntimeRecord = std::map<std::string, std::string>;

// Every regular file below `folder`. Fails for a file that cannot be read or
// whose name cannot be written in the marker (not Unicode, or a line break).
talvo::Result<RuntimeRecord> record_tree(const std::filesystem::path& folder);

std::string format_ready_marker(const RuntimeRecord& record);
// Nothing for anything but a well-formed marker with at least one file (a
// marker of an older version included).
std::optional<RuntimeRecord> parse_ready_marker(std::string_view text);

// The marker's name for `file` below `folder`, if it has one.
std::optional<std::string> record_name(const std::filesystem::path& folder,
                                       const std::filesystem::path& file);

// Every recorded file is still there with the recorded contents; otherwise
// the first that differs is named. Files added since are not looked at.
talvo::Result<void> check_tree(const std::filesystem::path& folder, const RuntimeRecord& record);

}  // namespace tor
