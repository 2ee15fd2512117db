// The user's data folder by the XDG rules.
#include "platform/user_data_folder.h"

#include <string>

#include "platform/environment.h"

namespace platform {
namespace {

constexpr std::string_view HOME_VARIABLE = "HOME";

}  // namespace

const std::string_view USER_DATA_VARIABLE = "XDG_DATA_HOME";

talvo::Result<std::filesystem::path> user_data_folder() {
  // Only an absolute XDG_DATA_HOME counts, else $HOME/.local/share.
  auto data = environment_path(std::string(USER_DATA_VARIABLE));
  if (!data || !data->is_absolute()) {
    auto home = environment_path(std::string(HOME_VARIABLE));
    if (!home) return talvo::fail(not_available_text(HOME_VARIABLE));
    data = *home / ".local" / "share";
  }
  return *data;
}

}  // namespace platform
