#include "shell/services/page_path.h"

#include <cstdio>

namespace tn::shell {

namespace {

// The page chose the path: a line break in it must not start a line of its own in the log.
std::string one_line(std::string text) {
  for (auto& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return text;
}

}  // namespace

std::string page_path_refusal(std::string_view path) {
  return "the path \"" + std::string(path) + "\" is outside the folders the pages may read";
}

Expected<std::string> resolve_page_path(const config::ScopeValues& scopes, std::string_view path,
                                        const config::UserDirs& dirs, config::FinalLink final_link,
                                        std::string_view log_tag) {
  auto resolved = config::resolve_scoped_path(scopes, path, dirs, final_link);
  if (resolved) return resolved;
  const std::string line = one_line("[" + std::string(log_tag) + "] " + resolved.error());
  std::fprintf(stderr, "%s\n", line.c_str());
  return unexpected(page_path_refusal(path));
}

}  // namespace tn::shell
