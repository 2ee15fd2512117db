// The user's data folder: the local application data folder, which stays on
// this machine (no roaming profile carries it).
#include "platform/user_data_folder.h"

#include <string>

#include "platform/environment.h"

namespace platform {

const std::string_view USER_DATA_VARIABLE = "LOCALAPPDATA";

talvo::Result<std::filesystem::path> user_data_folder() {
  auto data = environment_path(std::string(USER_DATA_VARIABLE));
  if (!data) return talvo::fail(not_available_text(USER_DATA_VARIABLE));
  return *data;
}

}  // namespace platform
