/*
 * Answers the pages' "path" calls: resolve_directory maps a folder name to a user or application
 * folder taken from the XDG user-dirs settings and GLib, and the other operations do path
 * arithmetic on '/'-separated text without touching the disk. PathService::call hands each call to
 * run, which picks the operation by name, reads its arguments with text_arg or texts_arg and
 * answers JSON. Every error reaches the page prefixed "path.<operation>: ". Only resolve depends
 * on process state: it starts from the current working directory.
 */
#include "shell/services/path_service.h"

#include <glib.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "config/app_config.h"
#include "config/permission_path_scope.h"
#include "shell/shell_context.h"

namespace tn::shell {

namespace posix_path {

namespace {

// Splits on '/' and drops empty pieces, so "/a//b/" gives ["a", "b"]. Whether the path was
// absolute or had a trailing slash is lost here, so callers read that from the text itself.
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string::npos ? path.size() : slash;
    if (end > start) out.push_back(path.substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return out;
}

std::string strip_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string normalize(const std::string& path) {
  if (path.empty()) return ".";
  const bool absolute = path.front() == '/';
  const bool trailing = path.back() == '/';
  std::vector<std::string> out;
  for (auto& c : components(path)) {
    if (c == ".") continue;
    if (c == "..") {
      // A ".." cancels the previous real component. Leading ".." pieces of a relative path pile up
      // ("../../a" stays), and at the root of an absolute path they are dropped ("/../x" gives
      // "/x").
      if (!out.empty() && out.back() != "..") {
        out.pop_back();
      } else if (!absolute) {
        out.push_back("..");
      }
      continue;
    }
    out.push_back(std::move(c));
  }
  std::string result = absolute ? "/" : "";
  for (std::size_t i = 0; i < out.size(); ++i) result += (i ? "/" : "") + out[i];
  // A path that cancels out completely, such as "a/.." or "a/../", becomes "." and keeps no
  // trailing slash. "a/b/" keeps its trailing slash as "a/b/".
  if (result.empty()) return ".";
  if (trailing && result.back() != '/') result += '/';
  return result;
}

// Empty parts are skipped, and the joined text is normalised. For example, ["/a", "b/", "../c"]
// joins to "/a/b//../c", which normalises to "/a/c". An empty list gives ".".
std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& p : parts) {
    if (p.empty()) continue;
    joined += joined.empty() ? p : "/" + p;
  }
  return normalize(joined);
}

// Parts are prepended right to left, and the walk stops at the first absolute part. For example,
// ["/x", "/a", "b"] gives "/a/b". If no part is absolute, the result is prefixed with `cwd`, so an
// empty list gives cwd itself. The result never ends in a slash unless it is "/".
std::string resolve(const std::vector<std::string>& parts, const std::string& cwd) {
  std::string path;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (it->empty()) continue;
    path = path.empty() ? *it : *it + "/" + path;
    if (it->front() == '/') break;
  }
  if (path.empty() || path.front() != '/') path = cwd + (path.empty() ? "" : "/" + path);
  return strip_trailing_slashes(normalize(path));
}

std::string dirname(const std::string& path) {
  if (path.empty()) return ".";
  const std::string stripped = strip_trailing_slashes(path);
  if (stripped == "/") return "/";
  const std::size_t slash = stripped.rfind('/');
  if (slash == std::string::npos) return ".";
  // The second strip handles doubled separators: "a//b" cuts to "a/" and then becomes "a".
  // Likewise "/a" gives "/" and "a" gives ".".
  return slash == 0 ? "/" : strip_trailing_slashes(stripped.substr(0, slash));
}

std::string basename(const std::string& path, const std::string& ext) {
  const std::string stripped = strip_trailing_slashes(path);
  if (stripped == "/") return "";
  const std::size_t slash = stripped.rfind('/');
  std::string base = slash == std::string::npos ? stripped : stripped.substr(slash + 1);
  // The suffix is removed only when something is left, so basename(".txt", ".txt") stays ".txt".
  // The root "/" and the empty path both give "".
  if (!ext.empty() && base.size() > ext.size() && base.ends_with(ext)) base.resize(base.size() - ext.size());
  return base;
}

std::string extname(const std::string& path) {
  const std::string base = basename(path);
  // A name made only of dots ("." or "..") has no extension.
  const std::size_t first = base.find_first_not_of('.');
  if (first == std::string::npos) return "";
  const std::size_t dot = base.rfind('.');
  // Only leading dots means a hidden name without an extension: ".bashrc" gives "". "a.tar.gz"
  // gives ".gz", and "file." gives ".".
  if (dot == std::string::npos || dot < first) return "";
  return base.substr(dot);
}

}  // namespace posix_path

namespace {

using nlohmann::json;

Expected<std::string> text_arg(const json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return unexpected(std::string("missing text argument `") + key + "`");
  return it->get<std::string>();
}

Expected<std::vector<std::string>> texts_arg(const json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_array()) return unexpected(std::string("missing list argument `") + key + "`");
  std::vector<std::string> out;
  for (const auto& v : *it) {
    // A single non-text entry fails the whole list rather than being skipped.
    if (!v.is_string()) return unexpected(std::string("every entry of `") + key + "` must be a text");
    out.push_back(v.get<std::string>());
  }
  return out;
}

// A user folder from the XDG user-dirs settings (the same folders the file-system scope uses);
// when the desktop leaves it unset, the conventional folder under home.
std::string user_folder(const std::string& from_settings, const std::string& home, const char* fallback) {
  if (!from_settings.empty()) return from_settings;
  return home + "/" + fallback;
}

// GLib answers null when the desktop has not set this folder. In that case the conventional folder
// under home is used.
std::string special_dir(GUserDirectory which, const std::string& home, const char* fallback) {
  const char* dir = g_get_user_special_dir(which);
  return dir != nullptr ? std::string(dir) : home + "/" + fallback;
}

Expected<std::string> directory(ShellContext& shell, const std::string& name) {
  const auto dirs = config::UserDirs::from_environment();
  // Without a home folder, every name is refused, even names that do not depend on home.
  if (dirs.home.empty()) return unexpected(std::string("the home folder is unknown"));
  const std::string& id = shell.config().identifier;
  const std::string data = g_get_user_data_dir();
  const std::string cfg = g_get_user_config_dir();
  const std::string cache = g_get_user_cache_dir();
  // Each entry is a lambda so that only the requested folder is computed. Some entries alias
  // others: LocalData is the same as Data, AppLocalData the same as AppData, and AppLog lies under
  // the data folder.
  const std::map<std::string, std::function<std::string()>> folders = {
      {"Home", [&] { return dirs.home; }},
      {"Desktop", [&] { return dirs.desktop; }},
      {"Document", [&] { return user_folder(dirs.document, dirs.home, "Documents"); }},
      {"Download", [&] { return user_folder(dirs.download, dirs.home, "Downloads"); }},
      {"Audio", [&] { return user_folder(dirs.audio, dirs.home, "Music"); }},
      {"Picture", [&] { return special_dir(G_USER_DIRECTORY_PICTURES, dirs.home, "Pictures"); }},
      {"Video", [&] { return special_dir(G_USER_DIRECTORY_VIDEOS, dirs.home, "Videos"); }},
      {"Public", [&] { return special_dir(G_USER_DIRECTORY_PUBLIC_SHARE, dirs.home, "Public"); }},
      {"Template", [&] { return special_dir(G_USER_DIRECTORY_TEMPLATES, dirs.home, "Templates"); }},
      {"Cache", [&] { return cache; }},
      {"Config", [&] { return cfg; }},
      {"Data", [&] { return data; }},
      {"LocalData", [&] { return data; }},
      {"Font", [&] { return data + "/fonts"; }},
      {"Runtime", [&] { return std::string(g_get_user_runtime_dir()); }},
      {"Temp", [&] { return std::string(g_get_tmp_dir()); }},
      {"Resource", [&] { return shell.resource_dir().string(); }},
      {"AppConfig", [&] { return cfg + "/" + id; }},
      {"AppData", [&] { return data + "/" + id; }},
      {"AppLocalData", [&] { return data + "/" + id; }},
      {"AppCache", [&] { return cache + "/" + id; }},
      {"AppLog", [&] { return data + "/" + id + "/logs"; }},
  };
  auto it = folders.find(name);
  if (it == folders.end()) return unexpected("unknown directory \"" + name + "\"");
  return it->second();
}

// If getcwd fails, for example because the path is longer than the buffer, resolve works from "/"
// instead.
std::string current_dir() {
  char buffer[4096];
  return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

Expected<json> run(ShellContext& shell, const std::string& op, const json& args) {
  if (op == "resolve_directory") {
    auto name = text_arg(args, "directory");
    if (!name) return unexpected(name.error());
    auto dir = directory(shell, *name);
    if (!dir) return unexpected(dir.error());
    return json(*dir);
  }
  if (op == "join" || op == "resolve") {
    auto parts = texts_arg(args, "paths");
    if (!parts) return unexpected(parts.error());
    return json(op == "join" ? posix_path::join(*parts) : posix_path::resolve(*parts, current_dir()));
  }
  // Every remaining operation needs `path`, so an unknown operation without a `path` argument
  // reports the missing argument rather than the unknown name.
  auto path = text_arg(args, "path");
  if (!path) return unexpected(path.error());
  if (op == "dirname") return json(posix_path::dirname(*path));
  if (op == "basename") {
    std::string ext;
    // An absent or null `ext` means no suffix is stripped. Any other non-text value is an error.
    if (args.contains("ext") && !args["ext"].is_null()) {
      auto given = text_arg(args, "ext");
      if (!given) return unexpected(given.error());
      ext = *given;
    }
    return json(posix_path::basename(*path, ext));
  }
  if (op == "extname") return json(posix_path::extname(*path));
  if (op == "normalize") return json(posix_path::normalize(*path));
  // The empty path counts as relative.
  if (op == "is_absolute") return json(!path->empty() && path->front() == '/');
  return unexpected("unknown operation path|" + op);
}

class PathService final : public Service {
 public:
  std::string name() const override { return "path"; }

  void call(ShellContext& shell, ServiceCall call) override {
    auto answer = run(shell, call.operation, call.args);
    // An unknown operation therefore reads "path.foo: unknown operation path|foo".
    if (!answer) return call.responder->error("path." + call.operation + ": " + answer.error());
    call.responder->ok_json(std::move(*answer));
  }
};

}  // namespace

std::unique_ptr<Service> make_path_service() { return std::make_unique<PathService>(); }

}  // namespace tn::shell
