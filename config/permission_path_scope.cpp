/*
 * Decides whether a file-system path lies inside a scope. The user's folders come from $HOME or
 * the password database plus the XDG user-dirs file, and fill UserDirs. Each scope pattern is
 * compiled against those folders into a normalised base and a glob tail. A requested path is
 * normalised by walking its components and following symbolic links as the kernel would, then
 * tested against deny patterns before allow patterns.
 */
#include "config/permission_path_scope.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "config/permission_glob.h"

namespace tn::config {

namespace {

namespace fs = std::filesystem;

// Symbolic links followed while resolving one path, as the kernel's limit.
constexpr int kMaxLinks = 40;

// Splits on '/' and drops empty pieces, so leading, trailing and doubled slashes vanish:
// "//a///b/" gives ["a","b"] and "/" gives an empty list.
std::vector<std::string> split_components(std::string_view path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) out.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string strip_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The value of one user-dirs.dirs line: "$HOME/..." or "/...", in double quotes, '\' escaping.
std::optional<std::string> user_dir_value(std::string_view quoted, const std::string& home) {
  // A value without an opening or closing quote gives nothing. A backslash takes the next
  // character literally, and text after the closing quote is ignored.
  if (quoted.empty() || quoted.front() != '"') return std::nullopt;
  std::string value;
  std::size_t i = 1;
  for (; i < quoted.size() && quoted[i] != '"'; ++i) {
    if (quoted[i] == '\\' && i + 1 < quoted.size()) ++i;
    value += quoted[i];
  }
  if (i >= quoted.size()) return std::nullopt;  // no closing quote
  // $HOME counts only as a whole component: "$HOME/Music" becomes home + "/Music", while "$HOMEX"
  // falls through and, not starting with '/', is rejected.
  if (value.starts_with("$HOME") && (value.size() == 5 || value[5] == '/')) {
    return strip_trailing_slashes(home + value.substr(5));
  }
  if (value.starts_with("/")) return strip_trailing_slashes(value);
  return std::nullopt;
}

struct PathPattern {
  std::string base;  // normalised folder or file
  std::string rest;  // glob below `base`; empty for the exact path
};

bool has_glob(std::string_view component) { return component.find_first_of("*?") != std::string_view::npos; }

std::optional<PathPattern> compile_pattern(const nlohmann::json& value, const UserDirs& dirs) {
  std::string text;
  if (value.is_string()) {
    text = value.get<std::string>();
  } else if (value.is_object() && value.contains("path") && value["path"].is_string()) {
    text = value["path"].get<std::string>();
  } else {
    return std::nullopt;
  }

  std::string literal_base;  // taken literally, even if a folder name holds '*'
  std::string_view tail;
  // A leading $VAR becomes the base exactly as its folder reads, so '*' or '?' in the folder's own
  // name is not special. An unknown or empty folder drops the pattern.
  if (text.starts_with("$")) {
    const std::size_t slash = text.find('/');
    auto folder =
        dirs.folder(std::string_view(text).substr(1, slash == std::string::npos ? std::string::npos : slash - 1));
    if (!folder) return std::nullopt;
    literal_base = *folder;
    if (slash != std::string::npos) tail = std::string_view(text).substr(slash);
  } else if (text.starts_with("/")) {
    tail = text;
  } else {
    return std::nullopt;
  }

  const auto components = split_components(tail);
  std::size_t first_glob = 0;
  while (first_glob < components.size() && !has_glob(components[first_glob])) ++first_glob;
  std::string base = literal_base;
  for (std::size_t i = 0; i < first_glob; ++i) base += "/" + components[i];
  if (base.empty()) base = "/";
  // The base is normalised like the requested path, so a folder reached through a symbolic link
  // still compares equal. A base whose links cannot be resolved drops the pattern.
  auto normalised = normalize_path(base);
  if (!normalised) return std::nullopt;

  PathPattern pattern{*normalised, {}};
  for (std::size_t i = first_glob; i < components.size(); ++i) {
    if (!pattern.rest.empty()) pattern.rest += "/";
    pattern.rest += components[i];
  }
  return pattern;
}

bool pattern_matches(const PathPattern& pattern, const std::string& path) {
  if (pattern.rest.empty()) return path == pattern.base;
  const std::string prefix = pattern.base == "/" ? "/" : pattern.base + "/";
  if (!path.starts_with(prefix)) return false;
  return glob_match(pattern.rest, std::string_view(path).substr(prefix.size()), GlobMode::kPath);
}

bool any_matches(const std::vector<nlohmann::json>& values, const UserDirs& dirs, const std::string& path) {
  for (const auto& value : values) {
    // Patterns are compiled anew on every call, and one that fails to compile matches nothing.
    if (auto pattern = compile_pattern(value, dirs); pattern && pattern_matches(*pattern, path)) return true;
  }
  return false;
}

std::string parent_of(const std::string& resolved) {
  const std::size_t slash = resolved.rfind('/');
  // Drops the last component. The root and top-level entries both give "", the root, so ".." at
  // the root stays there: "/a/b" gives "/a" and "/a" gives "".
  return (slash == std::string::npos || slash == 0) ? std::string() : resolved.substr(0, slash);
}

}  // namespace

UserDirs UserDirs::from_xdg(std::string home, std::string_view user_dirs_text) {
  UserDirs dirs;
  if (home.empty() || home.front() != '/') return dirs;
  dirs.home = strip_trailing_slashes(std::move(home));
  dirs.desktop = dirs.home + "/Desktop";

  std::istringstream lines{std::string(user_dirs_text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::string_view l = line;
    while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    if (!l.starts_with("XDG_")) continue;
    const std::size_t eq = l.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = l.substr(0, eq);
    auto value = user_dir_value(l.substr(eq + 1), dirs.home);
    if (!value) continue;
    // Only these four keys are used, and a later line for the same key overrides an earlier one.
    // Lines without '=' or with an unusable value are skipped.
    if (key == "XDG_DESKTOP_DIR") dirs.desktop = *value;
    if (key == "XDG_DOCUMENTS_DIR") dirs.document = *value;
    if (key == "XDG_DOWNLOAD_DIR") dirs.download = *value;
    if (key == "XDG_MUSIC_DIR") dirs.audio = *value;
  }
  return dirs;
}

UserDirs UserDirs::from_environment(const std::function<const char*(const char*)>& getenv) {
  auto env = [&](const char* name) -> std::string {
    const char* v = getenv ? getenv(name) : std::getenv(name);
    return v ? std::string(v) : std::string();
  };
  std::string home = env("HOME");
  // A missing or relative $HOME falls back to the password database entry for the real user id. If
  // that fails too, every folder is unknown.
  if (home.empty() || home.front() != '/') {
    home.clear();
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
      home = found->pw_dir;
    }
  }
  if (home.empty() || home.front() != '/') return {};

  std::string config_home = env("XDG_CONFIG_HOME");
  if (config_home.empty() || config_home.front() != '/') config_home = home + "/.config";
  // A missing or unreadable file leaves the text empty, so only home and the "$HOME/Desktop"
  // default are known.
  std::ifstream file(config_home + "/user-dirs.dirs");
  std::stringstream text;
  if (file) text << file.rdbuf();
  return from_xdg(std::move(home), text.str());
}

std::optional<std::string> UserDirs::folder(std::string_view variable) const {
  const std::string* value = nullptr;
  if (variable == "HOME") value = &home;
  if (variable == "DESKTOP") value = &desktop;
  if (variable == "DOCUMENT") value = &document;
  if (variable == "DOWNLOAD") value = &download;
  if (variable == "AUDIO") value = &audio;
  if (!value || value->empty()) return std::nullopt;
  return *value;
}

tn::Expected<std::string> normalize_path(std::string_view path, FinalLink final_link) {
  if (path.empty()) return tn::unexpected(std::string("empty path"));
  if (path.find('\0') != std::string_view::npos) return tn::unexpected(std::string("NUL character in path"));
  if (path.front() != '/') return tn::unexpected("relative path \"" + std::string(path) + "\" refused");

  // Components still to visit. A link's target components are pushed to the front, so they are
  // walked before the rest of the original path.
  std::deque<std::string> pending;
  for (auto& c : split_components(path)) pending.push_back(std::move(c));
  std::string resolved;  // "" stands for the root
  int links = 0;
  while (!pending.empty()) {
    std::string component = std::move(pending.front());
    pending.pop_front();
    if (component == ".") continue;
    // ".." removes the last component of what is already resolved, links included, so after a link
    // it climbs out of the link's target.
    if (component == "..") {
      resolved = parent_of(resolved);
      continue;
    }
    std::string candidate = resolved + "/" + component;
    const bool last = pending.empty();
    std::error_code ec;
    // A component that does not exist makes symlink_status report not-found, so it is appended as
    // written. With kKeep the final component is never followed.
    if (!(last && final_link == FinalLink::kKeep) && fs::is_symlink(fs::symlink_status(candidate, ec))) {
      if (++links > kMaxLinks) return tn::unexpected("too many symbolic links in \"" + std::string(path) + "\"");
      const fs::path target = fs::read_symlink(candidate, ec);
      if (ec) return tn::unexpected("cannot read symbolic link \"" + candidate + "\": " + ec.message());
      const std::string target_text = target.string();
      // An absolute target restarts from the root, and a relative one continues from the link's
      // folder still held in `resolved`. For example, "/home/u/l/../x" with l pointing to
      // "/data/d" becomes "/data/x".
      if (!target_text.empty() && target_text.front() == '/') resolved.clear();
      auto target_components = split_components(target_text);
      pending.insert(pending.begin(), target_components.begin(), target_components.end());
      continue;
    }
    resolved = std::move(candidate);
  }
  return resolved.empty() ? std::string("/") : resolved;
}

tn::Expected<std::string> resolve_scoped_path(const ScopeValues& scopes, std::string_view path, const UserDirs& dirs,
                                              FinalLink final_link) {
  auto normalised = normalize_path(path, final_link);
  if (!normalised) return tn::unexpected("path refused: " + normalised.error());
  // Deny is tried first, so a path matching both lists is refused. Both lists see the normalised
  // path.
  if (any_matches(scopes.deny, dirs, *normalised)) {
    return tn::unexpected("path \"" + std::string(path) + "\" refused: it matches a denied pattern");
  }
  if (!any_matches(scopes.allow, dirs, *normalised)) {
    std::string why = "path \"" + std::string(path) + "\" refused: it is outside the allowed folders";
    if (*normalised != path) why += " (resolves to \"" + *normalised + "\")";
    return tn::unexpected(why);
  }
  return normalised;
}

bool path_allowed(const ScopeValues& scopes, std::string_view path, const UserDirs& dirs, FinalLink final_link) {
  return resolve_scoped_path(scopes, path, dirs, final_link).has_value();
}

bool path_allowed(const ScopeValues& scopes, std::string_view path) {
  return path_allowed(scopes, path, UserDirs::from_environment());
}

}  // namespace tn::config
