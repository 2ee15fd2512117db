// Helpers shared by the Tor runtime tests: file contents, current-folder
// overrides that undo themselves, and the program names of this system; the
// temporary folders, environment changes, ports and listeners come from the
// shared test support.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/user_data_folder.h"
#include "process_probe.h"
#include "scoped_environment.h"
#include "temp_folder.h"
#include "test_socket.h"
#include "tor/runtime_names.h"

namespace tor_test {

namespace fs = std::filesystem;
using talvo::test::free_port;
using talvo::test::process_exists;
using talvo::test::ScopedEnvironment;
using talvo::test::TempFolder;
using talvo::test::TestSocket;

// Program names as the runtime search expects them here ("tor" / "tor.exe").
inline const std::string TOR_NAME{tor::TOR_PROGRAM_NAME};
inline const std::string LYREBIRD_NAME{tor::LYREBIRD_PROGRAM_NAME};

inline std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

inline void write_file(const fs::path& path, const std::string& content, bool executable = false) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  if (executable) fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

class ScopedCurrentFolder {
 public:
  explicit ScopedCurrentFolder(const fs::path& folder) : old_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~ScopedCurrentFolder() { fs::current_path(old_); }

 private:
  fs::path old_;
};

// A listening socket on 127.0.0.1:port, closed when destroyed.
struct Listener {
  std::optional<TestSocket> socket;
  explicit Listener(int port) : socket(TestSocket::listen(port)) {}
  bool ok() const { return socket.has_value(); }
};

inline fs::path fake_tor_program() { return TALVO_FAKE_TOR; }

}  // namespace tor_test
