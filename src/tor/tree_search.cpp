// Folder-tree search and copy; see tree_search.h for the rules.
#include "tor/tree_search.h"

#include <set>
#include <vector>

#include "platform/canonical_path.h"
#include "platform/path_text.h"
#include "platform/system_error.h"

namespace tor {

namespace fs = std::filesystem;

// Sizes can be compared first because folding swaps one byte for another: "Tor.EXE" equals
// "tor.exe". Bytes of multi-byte UTF-8 letters lie outside A-Z and are compared as they are.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

std::optional<fs::path> find_file_in_tree(const fs::path& folder, std::string_view name) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) return std::nullopt;

  std::vector<fs::path> stack{folder};
  std::set<fs::path> listed;  // canonical paths of the folders already listed
  while (!stack.empty()) {
    fs::path current = std::move(stack.back());
    stack.pop_back();
    auto canonical = platform::canonical_path(current);
    // The canonical path is recorded when a folder is taken off the stack, not when it is put on.
    // A folder reached through two links may wait there twice, but the second insert fails and it
    // is passed over.
    if (!canonical || !listed.insert(*canonical).second) continue;

    fs::directory_iterator entries(current, error);
    if (error) continue;
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
      if (error) break;
      fs::path path = entries->path();
      // A separate error code keeps a failed look at one entry from being taken for a failure of
      // the listing, which would end the loop.
      std::error_code kind_error;
      if (fs::is_directory(path, kind_error)) {  // through links
        stack.push_back(std::move(path));
        continue;
      }
      auto file_name = platform::unicode_text(path.filename());
      if (file_name && equal_ignoring_ascii_case(*file_name, name)) return path;
    }
  }
  return std::nullopt;
}

namespace {

// `enclosing` holds the canonical paths of the folders from the top down to `source`; the caller
// adds `source` before the call and removes it afterwards.
talvo::Result<void> copy_tree_below(const fs::path& source, const fs::path& target,
                                    std::vector<fs::path>& enclosing) {
  std::error_code error;
  fs::create_directories(target, error);
  if (error) return talvo::fail(platform::system_error_text(error));
  fs::directory_iterator entries(source, error);
  if (error) return talvo::fail(platform::system_error_text(error));
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) return talvo::fail(platform::system_error_text(error));
    const fs::path& path = entries->path();
    fs::path entry_target = target / path.filename();
    if (fs::is_directory(path, error)) {
      auto canonical = platform::canonical_path(path);
      if (!canonical) return std::unexpected(canonical.error());
      bool loops = false;
      // Only the enclosing folders are compared, not every folder seen. Two links to the same
      // outside folder therefore give two copies, while a link to a parent is skipped.
      for (const auto& folder : enclosing) loops = loops || folder == *canonical;
      if (loops) continue;
      enclosing.push_back(*canonical);
      auto copied = copy_tree_below(path, entry_target, enclosing);
      // Popped before the result is checked, so the list matches the current depth on failure too.
      enclosing.pop_back();
      if (!copied) return copied;
      continue;
    }
    // `error` still holds the outcome of is_directory here: an entry whose kind cannot be
    // determined ends the copy.
    if (error) return talvo::fail(platform::system_error_text(error));
    fs::copy_file(path, entry_target, fs::copy_options::overwrite_existing, error);
    if (error) return talvo::fail(platform::system_error_text(error));
  }
  return {};
}

}  // namespace

talvo::Result<void> copy_tree(const fs::path& source, const fs::path& target) {
  std::vector<fs::path> enclosing;
  // With the top folder in the list, a link back to it from any depth is skipped.
  if (auto canonical = platform::canonical_path(source)) enclosing.push_back(*canonical);
  return copy_tree_below(source, target, enclosing);
}

}  // namespace tor
