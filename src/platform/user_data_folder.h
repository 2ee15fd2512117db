// The folder where a program keeps the data of the user who runs it.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/result.h"

namespace platform {

// The variable that names it: LOCALAPPDATA on Windows, XDG_DATA_HOME
// elsewhere.
extern const std::string_view USER_DATA_VARIABLE;

// %LOCALAPPDATA% on Windows; elsewhere the XDG rules: $XDG_DATA_HOME when it
// is an absolute path, else $HOME/.local/share. Fails naming the variable
// that is not available.
talvo::Result<std::filesystem::path> user_data_folder();

}  // namespace platform
