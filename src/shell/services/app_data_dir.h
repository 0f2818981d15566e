// The application's data folder, where the settings file lives.
#pragma once

#include <filesystem>
#include <string>

#include "common/expected.h"

namespace tn::settings {

// "$XDG_DATA_HOME/<identifier>" when XDG_DATA_HOME is an absolute path, else
// "$HOME/.local/share/<identifier>" (the home folder from the password database when HOME is unset).
// The identifier must be one plain folder name.
Expected<std::filesystem::path> app_data_dir(const std::string& identifier);

}  // namespace tn::settings
