// Scripts run by the POSIX shell.
#include "platform/script_runner.h"

namespace platform {

talvo::Result<ProcessOptions> script_process_options(const std::filesystem::path& script) {
  ProcessOptions options;
  options.program = "/bin/sh";
  options.arguments = {script.native()};
  return options;
}

}  // namespace platform
