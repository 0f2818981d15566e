// libFuzzer entry for the file-system scope. The input is a few lines that build a small tree in a
// private scratch folder and name the path to check:
//   h <folder>            the home folder, below the scratch folder (default "home")
//   d <folder>            a folder
//   l <name> <target>     a symbolic link; the target text is taken as it is
//   k                     the operation acts on a final link itself (lstat, remove, rename)
//   p <path>              the path a page asks for
// In folders, link targets and the path, a leading "@" stands for the scratch folder.
//
// The scope is the built-in one of the file-system service ("$HOME/**", "$DESKTOP/**", ...), with
// the user's folders inside the scratch folder. An accepted path must lie strictly below one of
// those folders, be free of ".", ".." and empty components, and hold no symbolic link on its way
// (none at all when the operation follows a final link), so that the kernel, given the returned
// path, reaches a place inside the allowed folders.
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "config/permissions.h"

namespace {

namespace fs = std::filesystem;
using tn::config::FinalLink;

constexpr std::size_t kMaxEntries = 12;

class ScratchDir {
 public:
  ScratchDir() {
    std::string templ = (fs::temp_directory_path() / "tn-fuzz-path-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    path_ = fs::canonical(templ).string();
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const std::string& scratch() {
  static const ScratchDir dir;
  return dir.path();
}

// What one input created, removed in reverse order afterwards (cheaper than listing folders).
class Created {
 public:
  Created() = default;
  Created(const Created&) = delete;
  Created& operator=(const Created&) = delete;
  ~Created() {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      if (it->second) {
        ::rmdir(it->first.c_str());
      } else {
        ::unlink(it->first.c_str());
      }
    }
  }
  void folder(std::string path) { entries_.emplace_back(std::move(path), true); }
  void file(std::string path) { entries_.emplace_back(std::move(path), false); }

 private:
  std::vector<std::pair<std::string, bool>> entries_;
};

void require(bool ok, const char* what, const std::string& path, const std::string& resolved) {
  if (ok) return;
  std::fprintf(stderr, "path scope invariant broken: %s\n  path: %s\n  accepted as: %s\n", what, path.c_str(),
               resolved.c_str());
  std::abort();
}

std::vector<std::string> split(const std::string& path) {
  std::vector<std::string> out;
  std::stringstream in(path);
  std::string part;
  while (std::getline(in, part, '/')) out.push_back(part);
  return out;
}

// A folder below the scratch folder: plain names only, so the tree never reaches outside it.
std::optional<std::vector<std::string>> relative_parts(const std::string& text) {
  std::vector<std::string> parts;
  for (auto& part : split(text)) {
    if (part.empty()) continue;
    if (part == "." || part == ".." || part.find('\0') != std::string::npos) return std::nullopt;
    parts.push_back(part);
  }
  if (parts.empty() || parts.size() > 6) return std::nullopt;
  return parts;
}

// Creates the folders of `parts` below the scratch folder, refusing to pass through a link, so that
// nothing is ever created outside it. Returns the full path.
std::optional<std::string> make_folders(const std::vector<std::string>& parts, Created& created) {
  std::string path = scratch();
  for (const auto& part : parts) {
    path += "/" + part;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (::mkdir(path.c_str(), 0700) != 0) return std::nullopt;
      created.folder(path);
    } else if (!S_ISDIR(st.st_mode)) {
      return std::nullopt;
    }
  }
  return path;
}

std::vector<std::string> append(std::vector<std::string> parts, std::string part) {
  parts.push_back(std::move(part));
  return parts;
}

std::string with_scratch(const std::string& text) {
  return text.rfind('@', 0) == 0 ? scratch() + text.substr(1) : text;
}

struct Input {
  std::string home = "home";
  bool home_set = false;
  FinalLink final_link = FinalLink::kFollow;
  std::optional<std::string> path;
  std::vector<std::pair<char, std::string>> entries;  // 'd' folder, 'l' "name target"
};

Input read_input(const std::string& text) {
  Input in;
  std::stringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.size() < 1) continue;
    const char kind = line[0];
    const std::string rest = line.size() > 2 ? line.substr(2) : std::string();
    if (kind == 'h' && !in.home_set) {
      in.home = rest;
      in.home_set = true;
    } else if (kind == 'k') {
      in.final_link = FinalLink::kKeep;
    } else if (kind == 'p' && !in.path) {
      in.path = with_scratch(rest);
    } else if ((kind == 'd' || kind == 'l') && in.entries.size() < kMaxEntries) {
      in.entries.emplace_back(kind, rest);
    }
  }
  return in;
}

bool is_symlink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

void check_accepted(const Input& in, const std::string& home, const std::string& resolved) {
  const std::string& path = *in.path;
  require(!resolved.empty() && resolved.front() == '/', "not an absolute path", path, resolved);

  const std::vector<std::string> allowed = {home, scratch() + "/music"};
  bool below = false;
  for (const auto& folder : allowed) below = below || resolved.rfind(folder + "/", 0) == 0;
  require(below, "outside the allowed folders", path, resolved);

  const auto parts = split(resolved.substr(1));
  std::string prefix;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    require(!parts[i].empty() && parts[i] != "." && parts[i] != "..", "an empty, \".\" or \"..\" component", path,
            resolved);
    prefix += "/" + parts[i];
    const bool last = i + 1 == parts.size();
    if (last && in.final_link == FinalLink::kKeep) break;
    require(!is_symlink(prefix), "a symbolic link on the way", path, resolved);
  }

  // What the kernel makes of the returned path, where it exists.
  char real[PATH_MAX];
  if (in.final_link == FinalLink::kFollow && ::realpath(resolved.c_str(), real) != nullptr) {
    require(resolved == real, "the kernel resolves the path elsewhere", path, resolved);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Input in = read_input(std::string(reinterpret_cast<const char*>(data), size));
  if (!in.path) return 0;

  Created created;
  auto home_parts = relative_parts(in.home);
  if (!home_parts) return 0;
  auto home = make_folders(*home_parts, created);
  if (!home) return 0;
  for (const char* folder : {"Desktop", "Documents", "Downloads"}) make_folders(append(*home_parts, folder), created);
  make_folders({"music"}, created);
  make_folders({"outside"}, created);
  const std::string secret = scratch() + "/outside/secret.txt";
  if (::close(::creat(secret.c_str(), 0600)) == 0) created.file(secret);

  for (const auto& [kind, text] : in.entries) {
    if (kind == 'd') {
      if (auto parts = relative_parts(text)) make_folders(*parts, created);
      continue;
    }
    const auto space = text.find(' ');
    if (space == std::string::npos) continue;
    auto parts = relative_parts(text.substr(0, space));
    if (!parts) continue;
    const std::string name = parts->back();
    parts->pop_back();
    auto parent = parts->empty() ? std::optional<std::string>(scratch()) : make_folders(*parts, created);
    if (!parent) continue;
    const std::string target = with_scratch(text.substr(space + 1));
    if (target.find('\0') != std::string::npos) continue;
    const std::string link = *parent + "/" + name;
    if (::symlink(target.c_str(), link.c_str()) == 0) created.file(link);
  }

  const auto dirs = tn::config::UserDirs::from_xdg(*home,
                                                   "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
                                                   "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                                                   "XDG_MUSIC_DIR=\"" +
                                                       scratch() + "/music\"\n");
  static const tn::config::ScopeValues scopes = [] {
    auto table = tn::config::build_permission_table();
    if (!table) std::abort();
    return table->global_scopes.at("fs");
  }();

  auto resolved = tn::config::resolve_scoped_path(scopes, *in.path, dirs, in.final_link);
  if (resolved) check_accepted(in, *home, *resolved);
  return 0;
}
