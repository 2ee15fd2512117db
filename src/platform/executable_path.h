// Where the running program's executable file is.
#pragma once

#include <filesystem>

#include "platform/result.h"

namespace platform {

talvo::Result<std::filesystem::path> executable_path();

}  // namespace platform
