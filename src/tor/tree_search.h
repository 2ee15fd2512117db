// Walking folder trees that may contain links to folders: finding a file by
// name and copying a whole tree. Both descend into links to folders, and both
// stop at a link that leads back to a folder already being walked, so a link
// loop cannot make them endless.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/result.h"

namespace tor {

// Equal ignoring the letter case of A-Z only; other letters must match exactly.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

// Depth-first search for a file named `name` (ASCII case ignored). A match in
// the folder being listed wins over anything in its sub-folders; sub-folders
// are visited last-found-first. Unreadable folders and entries are skipped.
// Each folder (by canonical path) is listed once.
std::optional<std::filesystem::path> find_file_in_tree(const std::filesystem::path& folder,
                                                       std::string_view name);

// Copies the contents of `source` into `target` (created with its parents),
// replacing files that exist. The first error stops the copy and is returned;
// what was copied so far stays. A link to a folder that encloses it is skipped.
talvo::Result<void> copy_tree(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace tor
