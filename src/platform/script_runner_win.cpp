// Scripts run by Windows PowerShell.
#include "platform/script_runner.h"

#include <string>

#include "platform/path_text.h"
#include "platform/system_directory.h"

namespace platform {
namespace {

// Named by its full path below the system folder as Windows reports it (not
// %SystemRoot%, which the caller's environment sets), so that nothing can
// stand in for it.
constexpr std::string_view POWERSHELL_BELOW_SYSTEM_FOLDER = "WindowsPowerShell\\v1.0\\powershell.exe";

}  // namespace

talvo::Result<ProcessOptions> script_process_options(const std::filesystem::path& script) {
  auto system_folder = system_directory();
  if (!system_folder) return talvo::fail("the system folder is not available");
  ProcessOptions options;
  options.program = *system_folder / POWERSHELL_BELOW_SYSTEM_FOLDER;
  options.arguments = {"-NoProfile", "-ExecutionPolicy", "Bypass", "-File", display_text(script)};
  return options;
}

}  // namespace platform
