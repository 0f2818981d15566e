/*
 * Works out the per-user folder for the application's data from an identifier. It rejects an
 * identifier that is not one plain folder name, prefers an absolute XDG_DATA_HOME, then the home
 * folder from HOME or the password database, and returns an error rather than a relative path.
 */
#include "shell/services/app_data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace tn::settings {

namespace fs = std::filesystem;

Expected<fs::path> app_data_dir(const std::string& identifier) {
  // Rejecting '/', '.', '..' and NUL keeps the result exactly one level under the base folder;
  // "../x", for example, fails on its slash.
  if (identifier.empty() || identifier == "." || identifier == ".." || identifier.find('/') != std::string::npos ||
      identifier.find('\0') != std::string::npos) {
    return unexpected("the application identifier \"" + identifier + "\" is not a folder name");
  }
  // The base directory specification says relative values are to be ignored.
  if (const char* data_home = std::getenv("XDG_DATA_HOME"); data_home && fs::path(data_home).is_absolute()) {
    return fs::path(data_home) / identifier;
  }
  std::string home;
  // An empty HOME counts as unset and falls through to the password database.
  if (const char* env_home = std::getenv("HOME"); env_home && *env_home) {
    home = env_home;
  } else if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
    home = entry->pw_dir;
  }
  if (home.empty() || !fs::path(home).is_absolute()) {
    return unexpected(std::string("could not find the home folder for the application data"));
  }
  return fs::path(home) / ".local" / "share" / identifier;
}

}  // namespace tn::settings
