/*
 * Matches a permission glob against a text by stepping through the pattern over the set of text
 * positions reachable so far. The cost is pattern length times text length, with no backtracking.
 */
#include "config/permission_glob.h"

#include <vector>

namespace tn::config {

namespace {

// Iterative matcher with a table of reached states, so patterns with many stars stay linear-ish.
// reach[j] == true: pattern[0..i) can match text[0..j).
bool match(std::string_view p, std::string_view t, GlobMode mode) {
  std::vector<char> reach(t.size() + 1, 0);
  reach[0] = 1;
  std::size_t i = 0;
  while (i < p.size()) {
    std::vector<char> next(t.size() + 1, 0);
    if (p[i] == '*') {
      const bool double_star = mode == GlobMode::kPath && i + 1 < p.size() && p[i + 1] == '*';
      const bool crosses_slash = mode == GlobMode::kFlat || double_star;
      bool on = false;
      for (std::size_t j = 0; j <= t.size(); ++j) {
        if (reach[j]) on = true;
        next[j] = on ? 1 : 0;
        // In path mode a single star may end just before a '/' but never pass it. For example,
        // "a*" over "ab/c" reaches positions 1 and 2 but never 4, so it fails.
        if (j < t.size() && t[j] == '/' && !crosses_slash) on = false;
      }
      i += double_star ? 2 : 1;
    } else {
      for (std::size_t j = 0; j < t.size(); ++j) {
        if (!reach[j]) continue;
        const bool any_char = p[i] == '?' && !(mode == GlobMode::kPath && t[j] == '/');
        if (any_char || p[i] == t[j]) next[j + 1] = 1;
      }
      ++i;
    }
    reach.swap(next);
  }
  return reach[t.size()] != 0;
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text, GlobMode mode) { return match(pattern, text, mode); }

}  // namespace tn::config
