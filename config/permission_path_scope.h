// File-system scopes: the user's folders as pattern variables, path normalisation, and the test
// whether a path lies inside an allowed folder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/expected.h"
#include "config/permission_table.h"

namespace tn::config {

// The folders behind "$HOME", "$DESKTOP", "$DOCUMENT", "$DOWNLOAD" and "$AUDIO". An empty folder
// is unknown and makes its patterns match nothing.
struct UserDirs {
  std::string home;
  std::string desktop;
  std::string document;
  std::string download;
  std::string audio;

  // `home` must be absolute (otherwise every folder stays unknown); `user_dirs_text` is the content
  // of an XDG user-dirs.dirs file (may be empty). Like GLib, an unset desktop is "$HOME/Desktop".
  static UserDirs from_xdg(std::string home, std::string_view user_dirs_text);

  // $HOME (or the password database), then $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config).
  // `getenv` is injectable for tests.
  static UserDirs from_environment(const std::function<const char*(const char*)>& getenv = nullptr);

  // The folder of a pattern variable name without '$' ("HOME", "DOWNLOAD", ...), if known.
  std::optional<std::string> folder(std::string_view variable) const;
};

// What to do when the last component of a path is a symbolic link.
enum class FinalLink {
  kFollow,  // the operation acts on the link's target (read, write, stat)
  kKeep,    // the operation acts on the link itself (lstat, remove, rename)
};

// The absolute path the kernel would reach: relative paths are refused; ".", "..", and duplicate
// separators are resolved; symbolic links are followed for the part of the path that exists, so
// "..", after a link, leaves the link's target, as the kernel does. The operation must then use the
// returned path, not the page's text.
tn::Expected<std::string> normalize_path(std::string_view path, FinalLink final_link = FinalLink::kFollow);

// Patterns are "$VAR/rest" or absolute paths; in the rest "*" matches within one component and
// "**" across components. "$HOME/**" admits everything below the home folder, not the folder itself.
// Returns the normalised path to act on, or why it was refused.
tn::Expected<std::string> resolve_scoped_path(const ScopeValues& scopes, std::string_view path, const UserDirs& dirs,
                                              FinalLink final_link = FinalLink::kFollow);

bool path_allowed(const ScopeValues& scopes, std::string_view path, const UserDirs& dirs,
                  FinalLink final_link = FinalLink::kFollow);
// Same, with the current user's folders.
bool path_allowed(const ScopeValues& scopes, std::string_view path);

}  // namespace tn::config
