// The folder of the operating system's own programs and libraries, where
// only an administrator can write.
#pragma once

#include <filesystem>
#include <optional>

namespace platform {

// Windows: the system folder (GetSystemDirectoryW, System32), which does not
// depend on an environment variable a caller could set. Other systems have no
// such single folder: nothing.
std::optional<std::filesystem::path> system_directory();

}  // namespace platform
