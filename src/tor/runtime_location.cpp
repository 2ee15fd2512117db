// Runtime location, installation through the setup script and the working copy.
#include "tor/runtime_location.h"

#include <string>
#include <thread>

#include "platform/environment.h"
#include "platform/file_io.h"
#include "platform/executable_path.h"
#include "platform/path_text.h"
#include "platform/process.h"
#include "platform/remove_tree.h"
#include "platform/script_runner.h"
#include "platform/user_data_folder.h"
#include "platform/whole_file.h"
#include "tor/console.h"
#include "tor/runtime_names.h"
#include "tor/runtime_record.h"
#include "tor/tree_search.h"

namespace tor {

namespace fs = std::filesystem;

std::vector<fs::path> candidate_roots() {
  std::vector<fs::path> roots;
  // Kept as the system gave it (a path built from UTF-8 text would be read in
  // the ANSI code page on Windows); used only when it is valid Unicode.
  auto home = platform::environment_path(std::string(RUNTIME_HOME_VARIABLE));
  if (home && platform::unicode_text(*home)) roots.push_back(std::move(*home));
  // Never the current folder (nor "." for an unknown program folder): a
  // runtime or script planted where the wallet happens to be started from
  // must not run.
  auto executable = platform::executable_path();
  if (executable && executable->has_parent_path()) roots.push_back(executable->parent_path());
  return roots;
}

std::optional<std::pair<fs::path, fs::path>> find_runtime_in_root(const fs::path& root) {
  fs::path source = root / "runtime" / "tor";
  auto tor = find_file_in_tree(source, TOR_PROGRAM_NAME);
  if (!tor) return std::nullopt;
  auto lyrebird = find_file_in_tree(source, LYREBIRD_PROGRAM_NAME);
  if (!lyrebird) return std::nullopt;
  return std::pair{std::move(*tor), std::move(*lyrebird)};
}

std::optional<fs::path> find_source_runtime() {
  for (auto& root : candidate_roots()) {
    if (find_runtime_in_root(root)) return root;
  }
  return std::nullopt;
}

std::optional<fs::path> find_setup_script() {
  for (const auto& root : candidate_roots()) {
    fs::path script = root / SETUP_SCRIPT_NAME;
    std::error_code error;
    if (fs::is_regular_file(script, error)) return script;
  }
  return std::nullopt;
}

talvo::Result<void> run_setup_script(const fs::path& script, const CancelCheck& cancelled) {
  auto options = platform::script_process_options(script);
  if (!options) return std::unexpected(options.error());
  auto process = platform::start_process(*options);
  if (!process) return std::unexpected(process.error());
  std::optional<platform::ExitStatus> status;
  while (!status) {
    if (cancelled && cancelled()) {
      (void)process->terminate();
      (void)process->wait();
      return talvo::fail(talvo::ErrorKind::cancelled, std::string(SETUP_CANCELLED));
    }
    auto polled = process->try_wait();
    if (!polled) return std::unexpected(polled.error());
    status = *polled;
    if (!status) std::this_thread::sleep_for(SETUP_SCRIPT_POLL);
  }
  if (!status->success()) {
    return talvo::fail("Tor runtime setup failed with status " + platform::exit_status_text(*status));
  }
  return {};
}

talvo::Result<fs::path> user_runtime_folder() {
  auto data = platform::user_data_folder();
  if (!data) return std::unexpected(data.error());
  return *data / "TALVO_WALLET" / "tor8";
}

namespace {

// What follows the reason a ready copy is not used.
constexpr const char* COPYING_AGAIN = "; copying it again.";

std::unexpected<talvo::Error> missing_after_copy(std::string_view program) {
  return talvo::fail(std::string(program) + " missing after runtime copy");
}

// The two programs of a ready copy, when its marker records them and every
// recorded file still has the recorded contents.
std::optional<RuntimePaths> checked_ready_copy(const fs::path& copy, const fs::path& marker) {
  std::error_code error;
  if (!fs::is_regular_file(fs::symlink_status(marker, error))) return std::nullopt;
  auto text = platform::read_whole_file(marker, MAX_READY_MARKER_SIZE);
  if (!text) return std::nullopt;
  auto record =
      parse_ready_marker(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
  if (!record) {
    print_line(std::string("Tor runtime copy has no record of its files") + COPYING_AGAIN);
    return std::nullopt;
  }
  auto tor = find_file_in_tree(copy, TOR_PROGRAM_NAME);
  auto lyrebird = tor ? find_file_in_tree(copy, LYREBIRD_PROGRAM_NAME) : std::nullopt;
  if (!tor || !lyrebird) return std::nullopt;
  // The programs found must be the recorded ones, not files added beside them.
  for (const fs::path* program : {&*tor, &*lyrebird}) {
    auto name = record_name(copy, *program);
    if (!name || !record->contains(*name)) {
      print_line("Tor runtime copy holds an unrecorded " + platform::display_text(program->filename()) +
                 COPYING_AGAIN);
      return std::nullopt;
    }
  }
  auto checked = check_tree(copy, *record);
  if (!checked) {
    print_line(checked.error().message + COPYING_AGAIN);
    return std::nullopt;
  }
  return RuntimePaths{std::move(*tor), std::move(*lyrebird)};
}

}  // namespace

talvo::Result<RuntimePaths> prepare_user_runtime(const fs::path& source_root) {
  auto copy = user_runtime_folder();
  if (!copy) return std::unexpected(copy.error());
  fs::path marker = *copy / READY_MARKER_NAME;

  // Checked before every launch: a copy changed since it was made is renewed
  // from the source.
  if (auto ready = checked_ready_copy(*copy, marker)) return std::move(*ready);

  std::error_code error;
  fs::path source = source_root / "runtime" / "tor";
  if (!fs::is_directory(source, error)) return talvo::fail("downloaded Tor runtime folder is missing");
  if (fs::exists(fs::symlink_status(*copy, error))) {
    auto removed = platform::remove_tree(*copy);
    if (!removed) return std::unexpected(removed.error());
  }
  auto copied = copy_tree(source, *copy);
  if (!copied) return std::unexpected(copied.error());
  auto tor = find_file_in_tree(*copy, TOR_PROGRAM_NAME);
  if (!tor) return missing_after_copy(TOR_PROGRAM_NAME);
  auto lyrebird = find_file_in_tree(*copy, LYREBIRD_PROGRAM_NAME);
  if (!lyrebird) return missing_after_copy(LYREBIRD_PROGRAM_NAME);
  auto record = record_tree(*copy);
  if (!record) return std::unexpected(record.error());
  auto marked = platform::write_whole_file(marker, format_ready_marker(*record));
  if (!marked) return std::unexpected(marked.error());
  return RuntimePaths{std::move(*tor), std::move(*lyrebird)};
}

talvo::Result<RuntimePaths> locate_tor_runtime(const CancelCheck& cancelled) {
  auto root = find_source_runtime();
  if (!root) {
    auto script = find_setup_script();
    if (!script) {
      return talvo::fail("embedded Tor runtime is missing and " + std::string(SETUP_SCRIPT_NAME) +
                         " was not found");
    }
    print_line("Embedded Tor runtime not found.");
    print_line("Fetching the official Tor Expert Bundle (first TOR run only)...");
    auto installed = run_setup_script(*script, cancelled);
    if (!installed) return std::unexpected(installed.error());
    root = find_source_runtime();
    if (!root) {
      return talvo::fail("Tor runtime setup finished, but " + std::string(TOR_PROGRAM_NAME) + "/" +
                         std::string(LYREBIRD_PROGRAM_NAME) + " were not found");
    }
  }
  return prepare_user_runtime(*root);
}

}  // namespace tor
