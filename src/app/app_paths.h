// Where the program keeps its two files: the folder `data` beside the
// executable. Paths are computed at each use; nothing caches them.
#pragma once

#include <filesystem>

namespace app {

// The folder holding the running executable, or the current working folder if
// the executable's path cannot be determined.
std::filesystem::path app_base_dir();

// Makes app_base_dir() answer `folder` instead (an empty path restores the
// executable's folder). For tests that run screens against a temporary folder.
void override_app_base_dir(std::filesystem::path folder);

// app_base_dir()/data/talvo.wallet
std::filesystem::path vault_path();

// app_base_dir()/data/donation_address.txt
std::filesystem::path donation_address_path();

// True when the file system reports an entry of any kind at vault_path();
// false on any error of that query.
bool vault_exists();

// The same test for an explicit path (the wallet job checks its request's path).
bool path_exists(const std::filesystem::path& path);

}  // namespace app
