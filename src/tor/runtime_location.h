// Finding the Tor programs and preparing the per-user working copy that Tor is
// always run from.
//
// A source runtime is the folder runtime/tor below one of the candidate roots
// (TALVO_WALLET_HOME, the executable's folder; never the current folder)
// holding the Tor program and the lyrebird transport at any depth. When no
// root has one, the setup script beside the program fetches it. The source is
// then copied into TALVO_WALLET/tor8 under the user's data folder, marked
// ready by a file written last that records the SHA-256 of every copied file.
// Before each launch the copy is checked against that record: a ready copy
// whose files are unchanged is reused as it is, any other is copied anew.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace tor {

struct RuntimePaths {
  std::filesystem::path tor_exe;
  std::filesystem::path lyrebird_exe;
};

inline constexpr std::string_view READY_MARKER_NAME = ".talvo_tor8_ready";
// The marker's first line; the record of the files follows (runtime_record.h).
inline constexpr std::string_view READY_MARKER_CONTENT = "TALVO TOR8 runtime\n";
// Far above a record of the few files of a runtime.
inline constexpr std::size_t MAX_READY_MARKER_SIZE = 1 << 20;

// Rebuilt on every call: TALVO_WALLET_HOME when set and valid Unicode, then
// the executable's folder when it can be determined.
std::vector<std::filesystem::path> candidate_roots();

// The Tor program and the transport below ROOT/runtime/tor, or nothing unless
// both are there.
std::optional<std::pair<std::filesystem::path, std::filesystem::path>> find_runtime_in_root(
    const std::filesystem::path& root);
// The first candidate root holding a source runtime.
std::optional<std::filesystem::path> find_source_runtime();
// The setup script directly inside the first candidate root that has it.
std::optional<std::filesystem::path> find_setup_script();
// Asked while the setup script runs; true ends it.
using CancelCheck = std::function<bool()>;

// The message of a setup run ended by its cancel check.
inline constexpr std::string_view SETUP_CANCELLED = "cancelled";
// How often a running setup script is asked about `cancelled`.
inline constexpr std::chrono::milliseconds SETUP_SCRIPT_POLL{20};

// Runs the setup script to its end; a non-zero exit is a failure. Once
// `cancelled` answers true the script and what it started are ended and the
// run fails as cancelled.
talvo::Result<void> run_setup_script(const std::filesystem::path& script, const CancelCheck& cancelled = {});

// The working-copy folder: <user data folder>/TALVO_WALLET/tor8.
talvo::Result<std::filesystem::path> user_runtime_folder();
// Reuses or renews the working copy from ROOT/runtime/tor.
talvo::Result<RuntimePaths> prepare_user_runtime(const std::filesystem::path& source_root);

// Source runtime (fetched by the setup script when missing), then working copy.
talvo::Result<RuntimePaths> locate_tor_runtime(const CancelCheck& cancelled = {});

}  // namespace tor
