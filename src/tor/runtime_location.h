// Finding the Tor programs and preparing the per-user working copy that Tor is
// always run from.
//
// A source runtime is the folder runtime/tor below one of the candidate roots
// (TALVO_WALLET_HOME, the executable's folder, the current folder) holding the
// Tor program and the lyrebird transport at any depth. When no root has one,
// the setup script beside the program fetches it. The source is then copied
// into TALVO_WALLET/tor8 under the user's data folder, marked ready by a small
// file written last; a ready copy holding both programs is reused as it is.
#pragma once

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace tor {

struct RuntimePaths {
  std::filesystem::path tor_exe;
  std::filesystem::path lyrebird_exe;
};

inline constexpr std::string_view READY_MARKER_NAME = ".talvo_tor8_ready";
inline constexpr std::string_view READY_MARKER_CONTENT = "TALVO TOR8 runtime\n";

// Rebuilt on every call: TALVO_WALLET_HOME when set and valid Unicode, the
// executable's folder (or "."), the current folder when known.
std::vector<std::filesystem::path> candidate_roots();

// The Tor program and the transport below ROOT/runtime/tor, or nothing unless
// both are there.
std::optional<std::pair<std::filesystem::path, std::filesystem::path>> find_runtime_in_root(
    const std::filesystem::path& root);
// The first candidate root holding a source runtime.
std::optional<std::filesystem::path> find_source_runtime();
// The setup script directly inside the first candidate root that has it.
std::optional<std::filesystem::path> find_setup_script();
// Runs the setup script to its end; a non-zero exit is a failure.
talvo::Result<void> run_setup_script(const std::filesystem::path& script);

// The working-copy folder: <user data folder>/TALVO_WALLET/tor8.
talvo::Result<std::filesystem::path> user_runtime_folder();
// Reuses or renews the working copy from ROOT/runtime/tor.
talvo::Result<RuntimePaths> prepare_user_runtime(const std::filesystem::path& source_root);

// Source runtime (fetched by the setup script when missing), then working copy.
talvo::Result<RuntimePaths> locate_tor_runtime();

}  // namespace tor
