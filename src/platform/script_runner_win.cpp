// Scripts run by Windows PowerShell.
#include "platform/script_runner.h"

#include <string>

#include "platform/environment.h"
#include "platform/path_text.h"

namespace platform {
namespace {

constexpr std::string_view SYSTEM_ROOT_VARIABLE = "SystemRoot";
constexpr std::string_view POWERSHELL_BELOW_SYSTEM_ROOT = "System32\\WindowsPowerShell\\v1.0\\powershell.exe";

}  // namespace

talvo::Result<ProcessOptions> script_process_options(const std::filesystem::path& script) {
  auto system_root = environment_path(std::string(SYSTEM_ROOT_VARIABLE));
  if (!system_root) return talvo::fail(not_available_text(SYSTEM_ROOT_VARIABLE));
  ProcessOptions options;
  options.program = *system_root / POWERSHELL_BELOW_SYSTEM_ROOT;
  options.arguments = {"-NoProfile", "-ExecutionPolicy", "Bypass", "-File", display_text(script)};
  return options;
}

}  // namespace platform
