// Ready-marker records: digests of the copied files, written and checked.
#include "tor/runtime_record.h"

#include <system_error>
#include <vector>

#include "platform/file_digest.h"
#include "platform/path_text.h"
#include "platform/system_error.h"
#include "tor/runtime_location.h"

namespace tor {

namespace fs = std::filesystem;

namespace {

// Turns a folder of files into a text record of names and SHA-256 digests, and later checks the
// folder against it. When a copy is made, record_tree collects the entries and format_ready_marker
// writes them as text; before reuse, parse_ready_marker reads that text back and check_tree hashes
// the files again. Names take one form throughout, relative with '/' between components, so a
// record_name result can be looked up directly in a parsed record.
constexpr std::size_t DIGEST_HEX_SIZE = 64;

std::string hex_of(const platform::FileDigest& digest) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t byte : digest) {
    out += digits[byte >> 4];
    out += digits[byte & 0x0f];
  }
  return out;
}

bool is_lower_hex(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// A name as written by record_tree: plain components only, so a record can
// never point outside the copy.
bool is_plain_relative_name(std::string_view name) {
  if (name.empty()) return false;
  std::size_t start = 0;
  // The bound includes name.size() so that a trailing slash is seen as an empty last component:
  // for "a/" the second pass starts at 2, finds an empty part and refuses the name.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    // Backslash and colon are refused on every system, since Windows reads them as a separator and
    // as a drive or stream mark.
    if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string_view::npos ||
        part.find(':') != std::string_view::npos || part.find('\0') != std::string_view::npos)
      return false;
    start = end + 1;
  }
  return true;
}

fs::path path_of_name(const fs::path& folder, const std::string& name) {
  // Going through u8string makes the path constructor read the name as UTF-8; a plain string would
  // be read in the ANSI code page on Windows.
  return folder / fs::path(std::u8string(name.begin(), name.end()));
}

}  // namespace

std::optional<std::string> record_name(const fs::path& folder, const fs::path& file) {
  // Purely lexical, without touching the disk, so both paths must be spelled from the same base. A
  // file outside the folder yields ".." and the folder itself ".", both refused below.
  const fs::path relative = file.lexically_relative(folder);
  if (relative.empty()) return std::nullopt;
  std::string name;
  for (const fs::path& part : relative) {
    auto text = platform::unicode_text(part);
    // A line break inside a name would split its entry in the marker, which holds one file per
    // line.
    if (!text || text->find('\n') != std::string::npos || text->find('\r') != std::string::npos)
      return std::nullopt;
    if (!name.empty()) name += '/';
    name += *text;
  }
  if (!is_plain_relative_name(name)) return std::nullopt;
  return name;
}

talvo::Result<RuntimeRecord> record_tree(const fs::path& folder) {
  RuntimeRecord record;
  std::error_code error;
  fs::recursive_directory_iterator entries(folder, error);
  if (error) return talvo::fail(platform::system_error_text(error));
  for (; entries != fs::recursive_directory_iterator(); entries.increment(error)) {
    if (error) return talvo::fail(platform::system_error_text(error));
    const fs::path& path = entries->path();
    // is_regular_file follows links, so links need their own test. They are left out because
    // check_tree accepts only real files.
    if (!entries->is_regular_file(error) || entries->is_symlink(error)) continue;
    auto name = record_name(folder, path);
    if (!name) return talvo::fail("cannot record the runtime file " + platform::display_text(path));
    auto digest = platform::file_sha256(path);
    if (!digest) return std::unexpected(digest.error());
    record.emplace(std::move(*name), hex_of(*digest));
  }
  return record;
}

std::string format_ready_marker(const RuntimeRecord& record) {
  std::string text(READY_MARKER_CONTENT);
  for (const auto& [name, digest] : record) text += digest + " " + name + "\n";
  return text;
}

std::optional<RuntimeRecord> parse_ready_marker(std::string_view text) {
  if (!text.starts_with(READY_MARKER_CONTENT)) return std::nullopt;
  text.remove_prefix(READY_MARKER_CONTENT.size());
  RuntimeRecord record;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Each entry must end in a line feed, so a marker cut off within a line is refused.
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    // The shortest entry is 66 characters: 64 digits, a space and a name of one. The size test
    // comes first so that index 64 exists.
    if (line.size() < DIGEST_HEX_SIZE + 2 || line[DIGEST_HEX_SIZE] != ' ') return std::nullopt;
    std::string_view digest = line.substr(0, DIGEST_HEX_SIZE);
    std::string_view name = line.substr(DIGEST_HEX_SIZE + 1);
    if (!is_lower_hex(digest) || !is_plain_relative_name(name)) return std::nullopt;
    // A name listed twice makes the whole marker invalid instead of letting one digest win.
    if (!record.emplace(std::string(name), std::string(digest)).second) return std::nullopt;
  }
  // An empty record would pass check_tree without a single file being checked.
  if (record.empty()) return std::nullopt;
  return record;
}

talvo::Result<void> check_tree(const fs::path& folder, const RuntimeRecord& record) {
  for (const auto& [name, digest] : record) {
    const fs::path path = path_of_name(folder, name);
    std::error_code error;
    // symlink_status does not follow links, so a link put in place of a recorded file counts as
    // missing even when its target has the right contents.
    auto status = fs::symlink_status(path, error);
    if (error || !fs::is_regular_file(status))
      return talvo::fail(name + " is missing from the Tor runtime copy");
    auto actual = platform::file_sha256(path);
    // A file that cannot be read is reported as changed too.
    if (!actual || hex_of(*actual) != digest)
      return talvo::fail(name + " in the Tor runtime copy has changed");
  }
  return {};
}

}  // namespace tor
